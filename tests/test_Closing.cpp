#include "tests/support/Cases.h"
#include "tests/support/CloseRequest.h"
#include "tests/support/PageDialogs.h"

// After gtest: Xlib defines macros (None, Bool) that clash with its names.
#include <X11/Xlib.h>
#include <gdk/x11/gdkx.h>

#include <cstdio>
#include <ostream>
#include <string>

namespace {

class Closing : public PageDialogs {
  protected:
    static void SetUpTestSuite() {
        FormFixture::SetUpTestSuite();
        server->AddHtml("/a", "Page A");
        server->AddHtml("/form", "Form", TypingPage());
        server->AddHtml("/stuck-after-typing", "Stuck",
                        TypingPage("t.oninput=function(){setTimeout(function(){"
                                   "fetch('/looping');for(;;){}},1000)}"));
        server->AddHtml("/stuck-handler", "Stuck",
                        TypingPage("addEventListener('beforeunload',function(){for(;;){}})"));
    }

    void SetUp() override {
        PageDialogs::SetUp();
        g_signal_connect(form, "destroy", G_CALLBACK(+[](GtkWidget*, Closing* self) {
                             self->form = nullptr; // nothing left for TearDown to destroy
                         }),
                         this);
        // The window is unrealized as it is destroyed; the input may still be busy with the key.
        g_signal_connect(form, "unrealize", G_CALLBACK(+[](GtkWidget*, Closing* self) {
                             self->hiddenAt = g_get_monotonic_time();
                         }),
                         this);
    }

    gint64 hiddenAt = 0;

    void ShowAt(const std::string& path) {
        ShowAndSettle();
        Go(server->Url(path));
        ASSERT_TRUE(WaitForCompletions(2)) << path;
    }

    // Destroyed: gone from the application's windows. Whoever still holds a reference (the
    // Wayland input, while it counts the window's events) delays only its disposal.
    bool Closed() const {
        if (!form)
            return true;
        GListModel* toplevels = gtk_window_get_toplevels();
        bool listed = false;
        for (guint i = 0; i < g_list_model_get_n_items(toplevels) && !listed; ++i) {
            gpointer window = g_list_model_get_item(toplevels, i);
            listed = window == form;
            g_object_unref(window);
        }
        return !listed;
    }
};

enum class Way { CtrlW, CtrlQ, WindowManager };

// Closes the window as a person would: a key, or the close button of the window manager's
// frame, which sends the window the close request of the X protocol.
void CloseWindow(Way way, TForm1* form, Input* input) {
    switch (way) {
    case Way::CtrlW:
        input->Key("w", {"Control_L"});
        break;
    case Way::CtrlQ:
        input->Key("q", {"Control_L"});
        break;
    case Way::WindowManager: {
        Display* display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        Window window = gdk_x11_surface_get_xid(gtk_native_get_surface(GTK_NATIVE(form)));
        RequestClose(display, window);
        XCloseDisplay(display);
        break;
    }
    }
}

struct WayCase {
    const char* name;
    Way way;
};

void PrintTo(const WayCase& c, std::ostream* out) { *out << c.name; }

class EachWay : public Closing, public ::testing::WithParamInterface<WayCase> {
  protected:
    void SetUp() override {
        if (GetParam().way == Way::WindowManager && !GDK_IS_X11_DISPLAY(gdk_display_get_default()))
            GTEST_SKIP() << "the window manager's close is sent through the X server";
        Closing::SetUp();
    }
};

// The page holds what the person typed: closing asks first; Stay keeps the window and the page
// with its text, Leave closes.
TEST_P(EachWay, ATypedPageAsksAndStayKeepsTheWindow) {
    ASSERT_NO_FATAL_FAILURE(ShowAt("/form"));
    ASSERT_NO_FATAL_FAILURE(TypeIntoPage("hello"));
    CloseWindow(GetParam().way, form, input);
    ASSERT_TRUE(RunUntil([&] { return DialogButton("Stay on Page") != nullptr; }))
        << "the person was not asked";
    ASSERT_NE(DialogButton("Leave Page"), nullptr);
    RunFor(3.0); // longer than an unanswering page is given: the question waits for the person
    ASSERT_FALSE(Closed()) << "the window closed without the person's answer";
    ASSERT_TRUE(ClickDialogButton("Stay on Page"));
    RunFor(3.0); // nothing may follow the answer
    ASSERT_FALSE(Closed());
    EXPECT_EQ(form->EdgeBrowser->LocationURL(), server->Url("/form"));
    EXPECT_EQ(PageText("t.value"), "hello");
    EXPECT_EQ(completions.size(), 2u);

    CloseWindow(GetParam().way, form, input);
    ASSERT_TRUE(ClickDialogButton("Leave Page"));
    EXPECT_TRUE(RunUntil([&] { return Closed(); }, 5)) << "Leave Page did not close the window";
}

// A page that asks nothing lets the window close at once, whichever way it is closed.
TEST_P(EachWay, APlainPageClosesAtOnce) {
    ASSERT_NO_FATAL_FAILURE(ShowAt("/a"));
    gint64 asked = g_get_monotonic_time();
    CloseWindow(GetParam().way, form, input);
    ASSERT_TRUE(RunUntil([&] { return Closed(); }, 10));
    ASSERT_NE(hiddenAt, 0);
    double seconds = (hiddenAt - asked) / 1e6;
    EXPECT_LT(seconds, 1.5) << "the page was not waited for";
    printf("a plain page closed in %.2f s\n", seconds);
}

INSTANTIATE_TEST_SUITE_P(Table, EachWay,
                         ::testing::Values(WayCase{"CtrlW", Way::CtrlW},
                                           WayCase{"CtrlQ", Way::CtrlQ},
                                           WayCase{"WindowManager", Way::WindowManager}),
                         CaseName());

struct StuckCase {
    const char* name;
    const char* page;
    bool loopsBeforeClose;
};

void PrintTo(const StuckCase& c, std::ostream* out) { *out << c.name; }

class StuckPage : public Closing, public ::testing::WithParamInterface<StuckCase> {};

// A page that cannot answer, stuck in a script or in the handler that would ask, never keeps
// the window open.
TEST_P(StuckPage, LetsTheWindowCloseWithinAFewSeconds) {
    const StuckCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(ShowAt(c.page));
    int looping = server->RequestCount("/looping");
    ASSERT_NO_FATAL_FAILURE(TypeIntoPage("x"));
    if (c.loopsBeforeClose)
        ASSERT_TRUE(RunUntil([&] { return server->RequestCount("/looping") > looping; }))
            << "the page never began its endless script";
    gint64 asked = g_get_monotonic_time();
    input->Key("w", {"Control_L"});
    ASSERT_TRUE(RunUntil([&] { return Closed(); }, 10)) << "the stuck page kept the window";
    double seconds = (g_get_monotonic_time() - asked) / 1e6;
    EXPECT_LT(seconds, 3.0);
    printf("%s: the window closed after %.2f s\n", c.name, seconds);
}

INSTANTIATE_TEST_SUITE_P(Table, StuckPage,
                         ::testing::Values(StuckCase{"LoopsAfterTyping", "/stuck-after-typing",
                                                     true},
                                           StuckCase{"LoopsInItsHandler", "/stuck-handler", false}),
                         CaseName());

} // namespace

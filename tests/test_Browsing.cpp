#include "platform/StyleManager.h"
#include "tests/support/Cases.h"
#include "tests/support/FormFixture.h"
#include "tests/support/Widgets.h"

#include <string>
#include <vector>

namespace {

class Browsing : public FormFixture {
  protected:
    static void SetUpTestSuite() {
        FormFixture::SetUpTestSuite();
        server->AddHtml("/b", "Page B");
        server->AddHtml("/c", "Page C");
        server->AddLate("/slow", "<!DOCTYPE html><title>Slow</title><p>At last</p>", 2500);
        // Three bands, 100 pixels high each, for the three ways a person asks for a new window.
        server->AddHtml("/links", "Links",
                        "<style>body{margin:0}a,div{display:block;height:100px}</style>"
                        "<a href=/b target=_blank>new window</a>"
                        "<div onclick=\"window.open('/c')\">script on a click</div>"
                        "<a href=/b>plain link</a>");
        // Bands that open, on a click, what a page may not load in its own frame; each click is
        // counted, so that a click that never arrived cannot pass for one that opened nothing.
        server->AddHtml("/unsafe", "Unsafe",
                        "<style>body{margin:0}a,div{display:block;height:50px}</style>"
                        "<script>let clicks = 0;</script>"
                        "<div onclick=\"clicks++; window.open('file:///etc/hostname')\">file</div>"
                        "<div onclick=\"clicks++; window.open('data:text/html,"
                        "<title>Forged</title>Sign in')\">data</div>"
                        "<div onclick=\"clicks++; window.open('about:version')\">about</div>"
                        "<div onclick=\"clicks++; window.open('view-source:/b')\">source</div>"
                        "<a href=file:///etc/hostname target=_blank onclick=clicks++>file link</a>"
                        "<div onclick=\"clicks++; window.open('/c')\">web</div>");
        server->AddHtml("/popped", "Popped up");
        server->AddHtml("/popup", "Pop-up",
                        "<script>window.open('/popped');"
                        "setTimeout(() => window.open('/popped'), 300)</script>");
    }

    // The item of the page's context menu with the given text, once the menu shows.
    GtkWidget* MenuItem(const char* text) {
        GtkWidget* found = nullptr;
        RunUntil(
            [&] {
                found = FindLabel(GTK_WIDGET(form->EdgeBrowser), text);
                return found && gtk_widget_get_mapped(found);
            },
            5);
        return found;
    }

    // Opens the page's context menu on the link at that height and chooses to open the link in
    // a new window, as a hand does; the item chosen, or null when no menu showed.
    GtkWidget* OpenInNewWindowFromMenu(int y) {
        // Pressed and let go at once, as a quick click: the menu shows after both.
        input->MoveTo(GTK_WIDGET(form->EdgeBrowser), 200, y);
        input->Button(3);
        GtkWidget* item = MenuItem("Open Link in New Window");
        if (!item)
            return nullptr;
        // The pointer enters the item and moves on it, as a hand does.
        input->MoveTo(item, 5, 5);
        input->MoveTo(item);
        input->Click(item);
        return item;
    }

    // The address box's pixels in the accent colour of the dark style, as the screen shows them.
    int AccentPixels() {
        GtkWidget* box = GTK_WIDGET(form->eAdresse);
        int scale = gtk_widget_get_scale_factor(box);
        int width = gtk_widget_get_width(box), height = gtk_widget_get_height(box);
        GdkPaintable* paintable = gtk_widget_paintable_new(box);
        GtkSnapshot* snapshot = gtk_snapshot_new();
        gtk_snapshot_scale(snapshot, float(scale), float(scale));
        gdk_paintable_snapshot(paintable, snapshot, width, height);
        GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
        GskRenderer* renderer = gtk_native_get_renderer(gtk_widget_get_native(box));
        graphene_rect_t area =
            GRAPHENE_RECT_INIT(0, 0, float(width * scale), float(height * scale));
        GdkTexture* texture = gsk_renderer_render_texture(renderer, node, &area);
        int w = gdk_texture_get_width(texture), h = gdk_texture_get_height(texture);
        std::vector<guchar> pixels(size_t(w) * h * 4);
        gdk_texture_download(texture, pixels.data(), size_t(w) * 4);
        int count = 0;
        // Inside the one-pixel border, which a focused box draws in the accent colour too.
        for (int y = scale; y < h - scale; ++y)
            for (int x = scale; x < w - scale; ++x) {
                const guchar* p = &pixels[(size_t(y) * w + x) * 4]; // B, G, R, A
                if (std::abs(p[2] - 0x3d) < 12 && std::abs(p[1] - 0x8e) < 12 &&
                    std::abs(p[0] - 0xe0) < 12)
                    ++count;
            }
        g_object_unref(texture);
        gsk_render_node_unref(node);
        g_object_unref(paintable);
        return count;
    }
};

TEST_F(Browsing, ProgressShowsInTheAddressBoxDuringASlowLoadAndGoesAfter) {
    ShowAndSettle();
    std::vector<double> seen;
    g_signal_connect_swapped(
        form->EdgeBrowser, "progress-changed", G_CALLBACK(+[](std::vector<double>* seen) {
            seen->push_back(gtk_entry_get_progress_fraction(GTK_ENTRY(Form1->eAdresse)));
        }),
        &seen);
    int before = AccentPixels();
    Go(server->Url("/slow"));
    ASSERT_TRUE(RunUntil([&] { return server->RequestCount("/slow") == 1; }));
    ASSERT_TRUE(RunUntil([&] { return gtk_entry_get_progress_fraction(form->eAdresse) > 0; }));
    RunFor(0.5); // well into the wait for the answer
    EXPECT_EQ(completions.size(), 1u) << "still loading";
    double during = gtk_entry_get_progress_fraction(form->eAdresse);
    EXPECT_GT(during, 0);
    EXPECT_LT(during, 1);
    EXPECT_DOUBLE_EQ(during, form->EdgeBrowser->Progress());
    int scale = gtk_widget_get_scale_factor(GTK_WIDGET(form));
    // A bar at least three pixels high along the loaded part, at any scale.
    int bar = int(during * (gtk_widget_get_width(GTK_WIDGET(form->eAdresse)) - 2)) * 3;
    EXPECT_GE(AccentPixels() - before, bar * scale * scale / 2)
        << "during " << during << " at scale " << scale;

    ASSERT_TRUE(WaitForCompletions(2));
    EXPECT_EQ(completions.back().caption, "Velmo? + Slow");
    EXPECT_TRUE(RunUntil([&] { return gtk_entry_get_progress_fraction(form->eAdresse) == 0; }));
    EXPECT_EQ(form->EdgeBrowser->Progress(), 0);
    EXPECT_EQ(AccentPixels(), before);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 0);
}

TEST_F(Browsing, ProgressIsClearedWhenALoadFails) {
    ShowAndSettle();
    Go("http://nowhere.invalid/");
    ASSERT_TRUE(WaitForCompletions(2));
    EXPECT_TRUE(RunUntil([&] { return gtk_entry_get_progress_fraction(form->eAdresse) == 0; }));
    EXPECT_EQ(form->EdgeBrowser->Progress(), 0);
}

// The error page in a dark window: dark too, and light again when the window is.
TEST_F(Browsing, OurOwnPagesFollowTheWindowsDarkStyle) {
    const char* brightness = "(() => {"
                             "  const c = getComputedStyle(document.documentElement)"
                             "    .backgroundColor.match(/\\d+/g).map(Number);"
                             "  return c.length > 3 && c[3] === 0 ? 765 : c[0] + c[1] + c[2];"
                             "})()";
    ShowAndSettle(); // the start page cannot be reached here
    ASSERT_EQ(Caption(), "Velmo? + Problem loading page");
    g_printerr("DARK %g bright %g\n",
               Evaluate("matchMedia('(prefers-color-scheme: dark)').matches ? 1 : 0"),
               Evaluate(brightness));
    EXPECT_EQ(Evaluate("matchMedia('(prefers-color-scheme: dark)').matches ? 1 : 0"), 1);
    EXPECT_LT(Evaluate(brightness), 3 * 64);
}

enum class Ask { Click, ContextMenu, Nothing };

struct NewWindowCase {
    const char* name;
    const char* page;
    int y; // where in the page the person points
    Ask ask;
    const char* opened; // the page that opens in the window, or null
    const char* caption;
};

class NewWindows : public Browsing, public ::testing::WithParamInterface<NewWindowCase> {};

TEST_P(NewWindows, OpenInTheWindowWhenAPersonAsked) {
    const NewWindowCase& c = GetParam();
    ShowAndSettle();
    Go(server->Url(c.page));
    ASSERT_TRUE(WaitForCompletions(2));
    GtkWidget* page = GTK_WIDGET(form->EdgeBrowser);
    if (c.ask == Ask::Click) {
        input->Click(page, 200, c.y);
    } else if (c.ask == Ask::ContextMenu) {
        ASSERT_NE(OpenInNewWindowFromMenu(c.y), nullptr) << "no context menu item";
    }
    if (!c.opened) {
        RunFor(1.5);
        EXPECT_EQ(completions.size(), 2u);
        EXPECT_EQ(server->RequestCount("/popped"), 0) << "a pop-up opened";
        EXPECT_EQ(Caption(), c.caption);
        return;
    }
    ASSERT_TRUE(WaitForCompletions(3));
    EXPECT_EQ(completions.back().address, server->Url(c.opened));
    EXPECT_EQ(completions.back().caption, c.caption);
}

struct UnsafeCase {
    const char* name;
    int y; // the band of /unsafe clicked
    Ask ask;
};

class UnsafeNewWindows : public Browsing, public ::testing::WithParamInterface<UnsafeCase> {};

// What the page may not load itself opens nothing, while a web address of the same page still
// opens, through the same request.
TEST_P(UnsafeNewWindows, OpenNothingAPageCouldNotLoadItself) {
    const UnsafeCase& c = GetParam();
    ShowAndSettle();
    Go(server->Url("/unsafe"));
    ASSERT_TRUE(WaitForCompletions(2));
    GtkWidget* page = GTK_WIDGET(form->EdgeBrowser);
    if (c.ask == Ask::Click) {
        input->Click(page, 200, c.y);
        ASSERT_TRUE(RunUntil([&] { return Evaluate("clicks") == 1; }, 10)) << "no click arrived";
    } else {
        GtkWidget* item = OpenInNewWindowFromMenu(c.y);
        ASSERT_NE(item, nullptr) << "no context menu item";
        ASSERT_TRUE(RunUntil([&] { return !gtk_widget_get_mapped(item); }, 10))
            << "the menu's item was never chosen";
    }
    RunFor(1.5); // time for anything the request started to complete
    EXPECT_EQ(completions.size(), 2u) << completions.back().address;
    EXPECT_EQ(Address(), server->Url("/unsafe"));
    EXPECT_EQ(Caption(), "Velmo? + Unsafe");
    // The same page still opens a web address in the window.
    input->MoveTo(page, 200, 270);
    input->Click(page, 200, 275);
    ASSERT_TRUE(WaitForCompletions(3)) << "clicks that reached the page: " << Evaluate("clicks");
    EXPECT_EQ(completions.back().address, server->Url("/c"));
    EXPECT_EQ(completions.back().caption, "Velmo? + Page C");
}

INSTANTIATE_TEST_SUITE_P(Requests, UnsafeNewWindows,
                         ::testing::Values(UnsafeCase{"WindowOpenOfAFile", 25, Ask::Click},
                                           UnsafeCase{"WindowOpenOfData", 75, Ask::Click},
                                           UnsafeCase{"WindowOpenOfAnEnginePage", 125, Ask::Click},
                                           UnsafeCase{"WindowOpenOfPageSource", 175, Ask::Click},
                                           UnsafeCase{"FileLinkWithATarget", 225, Ask::Click},
                                           UnsafeCase{"ContextMenuOnAFileLink", 225,
                                                      Ask::ContextMenu}),
                         CaseName());

INSTANTIATE_TEST_SUITE_P(Requests, NewWindows,
                         ::testing::Values(NewWindowCase{"TargetBlankLink", "/links", 50,
                                                         Ask::Click, "/b", "Velmo? + Page B"},
                                           NewWindowCase{"WindowOpenOnAClick", "/links", 150,
                                                         Ask::Click, "/c", "Velmo? + Page C"},
                                           NewWindowCase{"ContextMenu", "/links", 250,
                                                         Ask::ContextMenu, "/b", "Velmo? + Page B"},
                                           NewWindowCase{"WindowOpenWithoutAClick", "/popup", 0,
                                                         Ask::Nothing, nullptr, "Velmo? + Pop-up"}),
                         CaseName());

} // namespace

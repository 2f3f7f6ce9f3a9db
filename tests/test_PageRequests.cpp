/*
 * Drives the browser window through a local test server and simulated input to check how it
 * answers pages that want more than to be shown: Escape reaching the page or stopping a load, full
 * screen entered by the page or by F11, print dialogs and their growing pauses, permission
 * questions, and video playback. PageRequests registers the shared pages once per suite. Each test
 * opens one with Open and clicks into it with ClickPage, then polls GTK state and page script
 * variables through RunUntil and Evaluate. A private NotificationService takes the notification
 * name on the session bus to catch what the browser sends. Tests that enter full screen end with
 * LeaveFullscreenAndSettle before the window goes.
 */
#include "tests/support/Cases.h"
#include "tests/support/Files.h"
#include "tests/support/FormFixture.h"
#include "tests/support/Widgets.h"

#include <gtk/gtkunixprint.h>
#include <webkit/webkit.h>

#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

// What a page asks of the person beyond showing itself: its keys, the whole screen, a print,
// notifications, and its video and sound.

namespace {

// A page whose whole body is one button: a click anywhere in it runs the script given.
std::string ButtonPage(const std::string& onClick, const std::string& script = "") {
    // The style stretches the button over the whole viewport, so ClickPage's click at 200,200
    // always lands on it. onClick is pasted inside a double-quoted attribute and so must hold no
    // double quote; every script passed here uses single quotes.
    return "<style>html,body{margin:0;height:100%}button{width:100%;height:100%}</style>"
           "<button id=b onclick=\"" +
           onClick + "\">Go</button><script>" + script + "</script>";
}

// Asks to show notifications on a click; the answer is kept as a number a test can read, and
// each answer counted.
const char* const AskNotifications = "Notification.requestPermission().then(function(r){"
                                     "answer={granted:1,denied:2,default:3}[r];answers++})";

// The desktop's notification service, on the session bus as a desktop offers it. It answers in
// a thread of its own, so that the window's thread may wait for its answers.
class NotificationService {
  public:
    // Blocks until Run has registered the object and asked for the bus name, so Owned, context_
    // and loop_ are final once the constructor returns; they are written before started_ under the
    // same mutex.
    NotificationService() {
        thread_ = std::thread([this] { Run(); });
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [&] { return started_; });
    }

    // The loop runs in the service's own thread, so the quit is queued on that thread's context
    // rather than called here; join then waits for Run to close the connection and free the loop
    // and context.
    ~NotificationService() {
        g_main_context_invoke(
            context_,
            +[](gpointer loop) {
                g_main_loop_quit(static_cast<GMainLoop*>(loop));
                return G_SOURCE_REMOVE;
            },
            loop_);
        thread_.join();
    }

    // True only when RequestName answered 1; false when there is no session bus, the private
    // connection failed, or the call failed.
    bool Owned() const { return owned_; }

    // Returns a copy under the lock, since the service thread appends while the test thread polls.
    std::vector<std::string> Summaries() {
        std::lock_guard<std::mutex> lock(mutex_);
        return summaries_;
    }

  private:
    // The new context is made the thread default before the connection is opened, so the
    // connection's incoming method calls are dispatched by this thread's loop and not the
    // window's.
    void Run() {
        context_ = g_main_context_new();
        g_main_context_push_thread_default(context_);
        loop_ = g_main_loop_new(context_, FALSE);
        // The shared bus connection only tests that a session bus is reachable; it is released at
        // once. A private connection is opened on the same address so that closing it drops the
        // name and the registered object with it.
        GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        GDBusConnection* own =
            bus ? g_dbus_connection_new_for_address_sync(
                      g_getenv("DBUS_SESSION_BUS_ADDRESS"),
                      GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                           G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                      nullptr, nullptr, nullptr)
                : nullptr;
        g_clear_object(&bus);
        // Handles every method of the interface below; data is the NotificationService passed at
        // registration.
        static const GDBusInterfaceVTable table = {
            +[](GDBusConnection*, const char*, const char*, const char*, const char* method,
                GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
                auto* self = static_cast<NotificationService*>(data);
                if (g_str_equal(method, "Notify")) {
                    const char* summary = nullptr;
                    // Child 3 is the fourth Notify argument, the summary string. "&s" borrows a
                    // pointer into parameters, which is copied into a std::string before the
                    // handler returns.
                    g_variant_get_child(parameters, 3, "&s", &summary);
                    {
                        std::lock_guard<std::mutex> lock(self->mutex_);
                        self->summaries_.push_back(summary);
                    }
                    // Every notification gets the same id, 1; tests only read the summaries.
                    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", 1u));
                } else if (g_str_equal(method, "GetCapabilities")) {
                    // An empty capability list: a null-terminated string array with no entries.
                    const char* none[] = {nullptr};
                    g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", none));
                } else if (g_str_equal(method, "GetServerInformation")) {
                    g_dbus_method_invocation_return_value(
                        invocation, g_variant_new("(ssss)", "test", "velmo", "1", "1.2"));
                } else {
                    // Any other method, such as CloseNotification, gets an empty reply.
                    g_dbus_method_invocation_return_value(invocation, nullptr);
                }
            },
            nullptr,
            nullptr,
            {}};
        // Describes the one interface the vtable serves; interfaces[0] below is that interface.
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(
            "<node><interface name='org.freedesktop.Notifications'>"
            "<method name='Notify'><arg type='s' direction='in'/><arg type='u' direction='in'/>"
            "<arg type='s' direction='in'/><arg type='s' direction='in'/>"
            "<arg type='s' direction='in'/><arg type='as' direction='in'/>"
            "<arg type='a{sv}' direction='in'/><arg type='i' direction='in'/>"
            "<arg type='u' direction='out'/></method>"
            "<method name='GetCapabilities'><arg type='as' direction='out'/></method>"
            "<method name='GetServerInformation'><arg type='s' direction='out'/>"
            "<arg type='s' direction='out'/><arg type='s' direction='out'/>"
            "<arg type='s' direction='out'/></method>"
            "<method name='CloseNotification'><arg type='u' direction='in'/></method>"
            "</interface></node>",
            nullptr);
        // Without a private connection nothing is registered and owned_ stays false, but started_
        // is still set below so the constructor never waits forever.
        if (own) {
            g_dbus_connection_register_object(own, "/org/freedesktop/Notifications",
                                              node->interfaces[0], &table, this, nullptr, nullptr);
            // A null reply leaves result at 0, so a failed call reads as not owned.
            GVariant* reply = g_dbus_connection_call_sync(
                own, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                "RequestName", g_variant_new("(su)", "org.freedesktop.Notifications", 4u),
                G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
            guint32 result = 0;
            if (reply)
                g_variant_get(reply, "(u)", &result);
            owned_ = result == 1; // the primary owner
            g_clear_pointer(&reply, g_variant_unref);
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Set under the mutex so the constructor's wait predicate cannot miss it; the notify
            // comes after the lock is released.
            started_ = true;
        }
        ready_.notify_all();
        // Runs until the destructor's quit; until then Notify calls are answered here.
        g_main_loop_run(loop_);
        g_dbus_node_info_unref(node);
        // Teardown runs in reverse of setup: the connection closes while the context still exists,
        // and the context is popped before its last reference goes.
        if (own)
            g_dbus_connection_close_sync(own, nullptr, nullptr);
        g_clear_object(&own);
        g_main_loop_unref(loop_);
        g_main_context_pop_thread_default(context_);
        g_main_context_unref(context_);
    }

    std::thread thread_;
    // Guards started_ and summaries_, which both threads touch.
    std::mutex mutex_;
    std::condition_variable ready_;
    bool started_ = false;
    bool owned_ = false;
    // Created and freed inside Run; valid from the end of the constructor until join in the
    // destructor.
    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
    std::vector<std::string> summaries_;
};

class PageRequests : public FormFixture {
  protected:
    // Pages are added to the shared server once for the whole suite; tests that need a page of
    // their own add it themselves.
    static void SetUpTestSuite() {
        FormFixture::SetUpTestSuite();
        server->AddHtml("/keys", "Keys",
                        "<p>Keys</p><script>escapes=0;addEventListener('keydown',function(e){"
                        "if(e.key==='Escape')escapes++})</script>");
        // Answers only after the given delay, which the StopsALoad case reads as three seconds,
        // long enough for Escape to reach the load in flight.
        server->AddLate("/slow", "<!DOCTYPE html><title>Slow</title><p>At last</p>", 3000);
        server->AddHtml("/full", "Full",
                        ButtonPage("document.documentElement.requestFullscreen()"));
        // Takes the screen back the moment it has given it up, or a little later.
        for (int delay : {0, 300})
            server->AddHtml("/full-again-" + std::to_string(delay), "Full again",
                            ButtonPage("document.documentElement.requestFullscreen()",
                                       "entries=0;refusals=0;"
                                       "document.onfullscreenchange=function(){"
                                       "if(document.fullscreenElement){entries++;return}"
                                       "setTimeout(function(){document.documentElement"
                                       ".requestFullscreen().catch(function(){refusals++})}," +
                                           std::to_string(delay) + ")}"));
        // Calls print every 100 ms whatever the browser does, so the count shows the script
        // running while its dialogs are held back.
        server->AddHtml("/print-loop", "Print loop",
                        "<script>calls=0;setInterval(function(){calls++;print()},100)</script>");
        server->AddHtml("/ask", "Ask", ButtonPage(AskNotifications, "answer=0;answers=0"));
        // Each clip is served with a content type taken from its suffix, beside a page that plays
        // it muted. requestVideoFrameCallback fires once per registration, so count registers
        // itself again for every frame.
        for (const char* name : {"clip.mp4", "clip.webm"}) {
            TestServer::Page clip;
            clip.body = Contents(std::string(VELMO_TEST_MEDIA) + "/" + name);
            clip.contentType = g_str_has_suffix(name, ".mp4") ? "video/mp4" : "video/webm";
            server->Add(std::string("/") + name, clip);
            server->AddHtml(std::string("/play-") + name, "Play",
                            std::string("<video src='/") + name + "' muted autoplay></video>" +
                                "<script>shown = 0; const video = document.querySelector('video');"
                                "const count = () => { shown++;"
                                " video.requestVideoFrameCallback(count); };"
                                "video.requestVideoFrameCallback(count);</script>");
        }
    }

    // Counts completions from before the navigation, so a completion of an earlier page cannot
    // satisfy the wait.
    void Open(const std::string& path) {
        ShowAndSettle();
        size_t before = completions.size();
        Go(server->Url(path));
        ASSERT_TRUE(WaitForCompletions(before + 1));
    }

    // A click into the page, which gives it the keyboard focus as a person's click would.
    void ClickPage() {
        // The click falls inside the full-page button; the wait ends only once GTK focus sits
        // inside the web view.
        input->Click(GTK_WIDGET(form->EdgeBrowser), 200, 200);
        ASSERT_TRUE(RunUntil([&] {
            GtkWidget* focus = gtk_root_get_focus(GTK_ROOT(form));
            return focus && gtk_widget_is_ancestor(focus, GTK_WIDGET(form->EdgeBrowser));
        }));
    }

    // Leaves a page's full screen and lets the engine finish with it. The engine (2.50) now and
    // then crashes when its view is destroyed during its full-screen transitions or within about
    // a second after leaving; no signal tells when it is done, so the test waits that long
    // before the window is closed.
    void LeaveFullscreenAndSettle() {
        // A bar already shown means full screen was left already, so Escape would go to the page
        // instead; the pause after runs in both cases.
        if (!BarShown()) {
            input->Key("Escape");
            ASSERT_TRUE(RunUntil([&] { return BarShown() && !Fullscreen(); }, 10));
        }
        RunFor(1.5);
    }

    bool BarShown() const { return gtk_widget_is_visible(GTK_WIDGET(form->pnlBarreAdresse)); }
    bool Fullscreen() const { return gtk_window_is_fullscreen(GTK_WINDOW(form)); }

    // The height of the monitor the window is on, in the page's pixels at 100 %.
    int MonitorHeight() const {
        GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(form));
        GdkMonitor* monitor =
            gdk_display_get_monitor_at_surface(gtk_widget_get_display(GTK_WIDGET(form)), surface);
        GdkRectangle geometry{};
        gdk_monitor_get_geometry(monitor, &geometry);
        return geometry.height;
    }

    // The shown label with the given text anywhere in the widget, or null.
    static GtkWidget* FindShownLabel(GtkWidget* widget, const std::string& text) {
        return FindWidget(widget, [&](GtkWidget* label) {
            return gtk_widget_is_visible(label) && IsLabelReading(label, text);
        });
    }

    // Every text the widget's labels show, one after another.
    static std::string Texts(GtkWidget* widget) {
        // Depth first, each widget's own text before its children's, joined by spaces, so a search
        // can span several labels.
        std::string texts = GTK_IS_LABEL(widget) ? gtk_label_get_text(GTK_LABEL(widget)) : "";
        for (GtkWidget* child = gtk_widget_get_first_child(widget); child;
             child = gtk_widget_get_next_sibling(child))
            texts += " " + Texts(child);
        return texts;
    }

    // A shown window of this process other than the main window: a dialog.
    GtkWindow* ShownDialog() const {
        // The toplevel list is not owned here, but each item taken from it is a new reference and
        // must be released. The first mapped window other than the main one wins; the pointer
        // returned stays valid through the toplevel list's own reference.
        GListModel* windows = gtk_window_get_toplevels();
        GtkWindow* found = nullptr;
        for (guint i = 0; i < g_list_model_get_n_items(windows) && !found; ++i) {
            auto* window = GTK_WINDOW(g_list_model_get_item(windows, i));
            if (window != GTK_WINDOW(form) && gtk_widget_get_mapped(GTK_WIDGET(window)))
                found = window;
            g_object_unref(window);
        }
        return found;
    }

    // RunUntil's result is ignored: dialog keeps the last value seen, null after the time runs
    // out.
    GtkWindow* WaitForDialog(double seconds = 15) {
        GtkWindow* dialog = nullptr;
        RunUntil([&] { return (dialog = ShownDialog()) != nullptr; }, seconds);
        return dialog;
    }

    // Dismisses the dialog as a person does with the keyboard, and waits for it to go.
    void Dismiss(GtkWindow* dialog) {
        // The dialog takes focus first, so the Escape goes to it and not to the page.
        input->Focus(dialog);
        input->Key("Escape");
        ASSERT_TRUE(RunUntil([&] { return ShownDialog() == nullptr; }, 10)) << "still shown";
    }
};

// --- Escape -------------------------------------------------------------------------------

enum class EscapeCase { PageKeyAfterLoad, StopsALoad, LeavesFullscreen };

// Lets test messages show the case as its enum number.
void PrintTo(EscapeCase c, std::ostream* out) { *out << int(c); }

class Escape : public PageRequests, public ::testing::WithParamInterface<EscapeCase> {};

TEST_P(Escape, StopsOnlyALoadAndOtherwiseGoesToThePage) {
    switch (GetParam()) {
    case EscapeCase::PageKeyAfterLoad:
        Open("/keys");
        ClickPage();
        input->Key("Escape");
        EXPECT_TRUE(RunUntil([&] { return Evaluate("escapes") == 1; }, 5))
            << "the page never saw Escape";
        break;
    case EscapeCase::StopsALoad:
        Open("/keys");
        ClickPage();
        form->EdgeBrowser->Navigate(server->Url("/slow"));
        // Escape must come while the slow request is in flight; waiting for the server to see it
        // rules out an Escape that lands before the load starts.
        ASSERT_TRUE(RunUntil([&] { return server->RequestCount("/slow") == 1; }));
        input->Key("Escape");
        // The page answers after three seconds; stopped, it never shows.
        RunFor(4.0);
        // The caption still shows the first page, and the page's counter shows the Escape was
        // spent on the load.
        EXPECT_EQ(Caption(), "Velmo? + Keys");
        EXPECT_EQ(Evaluate("escapes"), 0) << "Escape stopped the load and went no further";
        break;
    case EscapeCase::LeavesFullscreen:
        Open("/full");
        ClickPage();
        ASSERT_TRUE(RunUntil([&] { return Fullscreen() && !BarShown(); }, 10));
        input->Key("Escape");
        EXPECT_TRUE(RunUntil([&] { return !Fullscreen() && BarShown(); }, 10));
        LeaveFullscreenAndSettle();
        break;
    }
}

// Names each case for the test list; default covers LeavesFullscreen.
INSTANTIATE_TEST_SUITE_P(Cases, Escape,
                         ::testing::Values(EscapeCase::PageKeyAfterLoad, EscapeCase::StopsALoad,
                                           EscapeCase::LeavesFullscreen),
                         [](const auto& info) {
                             switch (info.param) {
                             case EscapeCase::PageKeyAfterLoad:
                                 return "PageKeyAfterLoad";
                             case EscapeCase::StopsALoad:
                                 return "StopsALoad";
                             default:
                                 return "LeavesFullscreen";
                             }
                         });

// --- Full screen ----------------------------------------------------------------------------

TEST_F(PageRequests, APageOnTheWholeScreenHidesTheBarUntilEscapeBringsTheWindowBack) {
    Open("/full");
    // The window starts maximized, so its return to maximized after full screen can be checked.
    ASSERT_TRUE(RunUntil([&] { return gtk_window_is_maximized(GTK_WINDOW(form)); }, 10));
    // The find bar, open under the bar, goes too.
    input->Key("f", {"Control_L"});
    ASSERT_TRUE(RunUntil([&] { return gtk_search_bar_get_search_mode(form->barFind); }));
    ClickPage();
    ASSERT_TRUE(RunUntil([&] { return Fullscreen() && !BarShown(); }, 10))
        << "full screen " << Fullscreen() << ", bar " << BarShown();
    // On the page's full screen the viewport fills the monitor: innerHeight must equal its height,
    // with bar and borders gone.
    int height = MonitorHeight();
    EXPECT_TRUE(RunUntil([&] { return Evaluate("innerHeight") == height; }, 10))
        << Evaluate("innerHeight") << " against the monitor's " << height;
    EXPECT_NE(FindShownLabel(GTK_WIDGET(form), "Press Esc to leave full screen"), nullptr);
    // The notice goes by itself after a few seconds.
    EXPECT_TRUE(RunUntil(
        [&] { return !FindShownLabel(GTK_WIDGET(form), "Press Esc to leave full screen"); }, 6));

    // The time from Escape to the bar's return is measured and printed for information only; no
    // expectation rests on it.
    gint64 pressed = g_get_monotonic_time();
    input->Key("Escape");
    ASSERT_TRUE(RunUntil([&] { return BarShown() && !Fullscreen(); }, 10));
    double seconds = (g_get_monotonic_time() - pressed) / 1e6;
    EXPECT_TRUE(RunUntil([&] { return gtk_window_is_maximized(GTK_WINDOW(form)); }, 10));
    // Back in the window the viewport is smaller than the monitor again.
    EXPECT_TRUE(RunUntil([&] { return Evaluate("innerHeight") < height; }, 10));
    EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(form->barFind)) &&
                gtk_search_bar_get_search_mode(form->barFind))
        << "the find bar did not come back";
    printf("from Escape to the bar back: %.3f s\n", seconds);
    LeaveFullscreenAndSettle();
}

// The Escape that leaves full screen is itself a key of the person: a page asking again right
// after it must not be let back in on its strength.
TEST_F(PageRequests, APageThatAsksAgainStaysOutUntilTheNextClick) {
    // Asks again at once and after 300 ms, so a refusal that holds only for the first frame after
    // leaving is caught too.
    for (int delay : {0, 300}) {
        SCOPED_TRACE("asking again after " + std::to_string(delay) + " ms");
        Open("/full-again-" + std::to_string(delay));
        ClickPage();
        // Escape only once the page itself knows it is on the whole screen: an Escape before
        // that leaves before the page's first change event, which then reads "not full screen".
        ASSERT_TRUE(
            RunUntil([&] { return Fullscreen() && !BarShown() && Evaluate("entries") == 1; }, 10));
        input->Key("Escape");
        ASSERT_TRUE(RunUntil([&] { return BarShown(); }, 10)) << "Escape never left full screen";
        // Each rejected requestFullscreen raises refusals; entries stays at 1 unless the page got
        // back in.
        EXPECT_TRUE(RunUntil([&] { return Evaluate("refusals") >= 1; }, 10))
            << "the page's new request was never refused";
        // A further second catches a late entry that the first refusal did not prevent.
        RunFor(1.0);
        EXPECT_EQ(Evaluate("entries"), 1) << "the page was let back in";
        EXPECT_FALSE(Fullscreen());
        EXPECT_TRUE(BarShown());
        // A click of the person lets it in again.
        ClickPage();
        EXPECT_TRUE(RunUntil([&] { return Fullscreen() && !BarShown(); }, 10));
        LeaveFullscreenAndSettle();
    }
}

TEST_F(PageRequests, F11PutsTheWindowOnTheWholeScreenWithItsBarAndBack) {
    Open("/keys");
    ASSERT_TRUE(RunUntil([&] { return gtk_window_is_maximized(GTK_WINDOW(form)); }, 10));
    // F11 is tried with the focus in the page and in the address entry; in both the window's own
    // full screen keeps the bar shown, unlike a page's.
    for (bool inPage : {true, false}) {
        if (inPage)
            ClickPage();
        else
            input->Click(GTK_WIDGET(form->eAdresse));
        input->Key("F11");
        EXPECT_TRUE(RunUntil([&] { return Fullscreen(); }, 10)) << "in page " << inPage;
        EXPECT_TRUE(BarShown());
        input->Key("F11");
        EXPECT_TRUE(RunUntil(
            [&] { return !Fullscreen() && gtk_window_is_maximized(GTK_WINDOW(form)); }, 10))
            << "in page " << inPage;
        EXPECT_TRUE(BarShown());
    }
}

// --- Print ----------------------------------------------------------------------------------

TEST_F(PageRequests, CtrlPOpensAPrintDialogModalToTheWindow) {
    Open("/keys");
    ClickPage();
    input->Key("p", {"Control_L"});
    GtkWindow* dialog = WaitForDialog();
    ASSERT_NE(dialog, nullptr) << "no print dialog";
    // The print dialog must belong to the main window and block it.
    EXPECT_EQ(gtk_window_get_transient_for(dialog), GTK_WINDOW(form));
    EXPECT_TRUE(gtk_window_get_modal(dialog));
    EXPECT_NE(FindButton(GTK_WIDGET(dialog), "_Print"), nullptr) << Texts(GTK_WIDGET(dialog));
    Dismiss(dialog);
}

// What the person chooses in the dialog is what is printed: here a PDF file.
TEST_F(PageRequests, ThePrintDialogsChoicePrintsThePage) {
    server->AddHtml("/words", "Words", "<p>Printed words</p>");
    Open("/words");
    ClickPage();
    input->Key("p", {"Control_L"});
    GtkWindow* dialog = WaitForDialog();
    ASSERT_NE(dialog, nullptr) << "no print dialog";
    TempFolder folder;
    std::string file = folder.Path() + "/page.pdf";
    // The choices a person makes in the dialog's printer list and file box.
    GtkPrintSettings* settings = gtk_print_settings_new();
    gtk_print_settings_set_printer(settings, "Print to File");
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    char* uri = g_filename_to_uri(file.c_str(), nullptr, nullptr);
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
    g_free(uri);
    gtk_print_unix_dialog_set_settings(GTK_PRINT_UNIX_DIALOG(dialog), settings);
    g_object_unref(settings);
    // The dialog applies the printer only once its printer list has loaded, so the test waits for
    // it before pressing Print.
    ASSERT_TRUE(RunUntil([&] {
        GtkPrinter* printer =
            gtk_print_unix_dialog_get_selected_printer(GTK_PRINT_UNIX_DIALOG(dialog));
        return printer && g_str_equal(gtk_printer_get_name(printer), "Print to File");
    })) << "the printer was never chosen";
    GtkWidget* print = FindButton(GTK_WIDGET(dialog), "_Print");
    ASSERT_NE(print, nullptr);
    ASSERT_TRUE(RunUntil([&] { return gtk_widget_is_sensitive(print); }));
    input->Focus(dialog);
    input->Click(print);
    ASSERT_TRUE(RunUntil([&] { return ShownDialog() == nullptr; }, 10));
    std::string data;
    // The file is written while printing goes on, so the wait ends only when the end-of-file
    // marker is present and the file holds more than its marker.
    EXPECT_TRUE(RunUntil(
        [&] {
            data = Contents(file);
            return data.size() > 8 && data.find("%%EOF") != std::string::npos;
        },
        20))
        << "no whole PDF file";
    EXPECT_EQ(data.substr(0, 5), "%PDF-");
}

// Each cancel doubles the time the page is not listened to: 2 s, then 4 s.
TEST_F(PageRequests, APagePrintingInALoopIsIgnoredForLongerAfterEachCancel) {
    Open("/print-loop");
    // For a pause of 2 s: no dialog may appear within 1.7 s of the cancel while the page keeps
    // calling print (more than 5 calls at 100 ms apart); the dialog must then come back within 7
    // s, and no sooner than 1.7 s after the cancel. The second round does the same with 4 s.
    for (double pause : {2.0, 4.0}) {
        GtkWindow* dialog = WaitForDialog();
        ASSERT_NE(dialog, nullptr) << "no print dialog";
        Dismiss(dialog);
        gint64 cancelled = g_get_monotonic_time();
        double calls = Evaluate("calls");
        EXPECT_FALSE(WaitForDialog(pause - 0.3)) << "shown again within " << pause << " s";
        EXPECT_GT(Evaluate("calls"), calls + 5) << "the page's script goes on";
        ASSERT_NE(WaitForDialog(pause + 5), nullptr) << "never shown again";
        double seconds = (g_get_monotonic_time() - cancelled) / 1e6;
        EXPECT_GE(seconds, pause - 0.3);
    }
    // A navigation forgets the pauses: the page's dialog is back at once.
    Dismiss(ShownDialog());
    // Reloading resets the page's pauses, so its dialog must be back within 1.5 s.
    form->EdgeBrowser->Refresh();
    EXPECT_NE(WaitForDialog(1.5), nullptr);
    Dismiss(ShownDialog());
}

// --- Permissions ----------------------------------------------------------------------------

TEST_F(PageRequests, NotificationsAreAskedOncePerSiteWithItsName) {
    // Each site is asked once: the second visit to the same host expects no dialog and the answer
    // given the first time.
    struct Step {
        const char* host;
        const char* button; // null: no question expected
        double answer;      // 1 granted, 2 denied
    } steps[] = {
        {"127.0.0.1", "Allow", 1},
        {"127.0.0.1", nullptr, 1},
        {"localhost", "Deny", 2},
        {"localhost", nullptr, 2},
    };
    ShowAndSettle();
    for (const Step& step : steps) {
        std::string address = server->Url("/ask");
        std::string site = address.substr(0, address.find("/ask"));
        site.replace(site.find("127.0.0.1"), 9, step.host);
        size_t before = completions.size();
        Go(site + "/ask");
        ASSERT_TRUE(WaitForCompletions(before + 1));
        ClickPage();
        if (step.button) {
            GtkWindow* dialog = WaitForDialog();
            ASSERT_NE(dialog, nullptr) << "not asked on " << site;
            std::string text = Texts(GTK_WIDGET(dialog));
            EXPECT_NE(text.find(site), std::string::npos) << text;
            EXPECT_NE(text.find("notifications"), std::string::npos) << text;
            EXPECT_EQ(gtk_window_get_transient_for(dialog), GTK_WINDOW(form));
            EXPECT_TRUE(gtk_window_get_modal(dialog));
            GtkWidget* button = FindButton(GTK_WIDGET(dialog), step.button);
            ASSERT_NE(button, nullptr) << text;
            // The window manager has placed the dialog once it holds the focus.
            input->Focus(dialog);
            input->Click(button);
        }
        // Every visit reloads the page and resets answers to 0, so exactly one answer per visit is
        // expected.
        EXPECT_TRUE(RunUntil([&] { return Evaluate("answers") == 1; }, 10)) << site;
        EXPECT_EQ(Evaluate("answer"), step.answer) << site;
        EXPECT_EQ(ShownDialog(), nullptr) << site;
    }
}

TEST_F(PageRequests, AnAllowedNotificationReachesTheDesktop) {
    NotificationService desktop;
    // A notification service already running would catch the notification instead; the test stops
    // if this one is not the primary owner.
    ASSERT_TRUE(desktop.Owned()) << "another notification service holds the session bus";
    server->AddHtml("/notify", "Notify",
                    ButtonPage("Notification.requestPermission().then(function(){"
                               "new Notification('Hello from the page',{body:'A body'})})"));
    Open("/notify");
    ClickPage();
    GtkWindow* dialog = WaitForDialog();
    ASSERT_NE(dialog, nullptr) << "not asked";
    GtkWidget* allow = FindButton(GTK_WIDGET(dialog), "Allow");
    ASSERT_NE(allow, nullptr);
    input->Focus(dialog);
    input->Click(allow);
    // Exactly one notification, with the page's title as its summary, must reach the service.
    EXPECT_TRUE(RunUntil(
        [&] { return desktop.Summaries() == std::vector<std::string>{"Hello from the page"}; }, 10))
        << desktop.Summaries().size() << " notifications";
}

TEST_F(PageRequests, ClosingTheQuestionDenies) {
    Open("/ask");
    ClickPage();
    GtkWindow* dialog = WaitForDialog();
    ASSERT_NE(dialog, nullptr) << "not asked";
    Dismiss(dialog);
    EXPECT_TRUE(RunUntil([&] { return Evaluate("answers") == 1; }, 10));
    // Escaping the question counts as a denial, answer 2.
    EXPECT_EQ(Evaluate("answer"), 2);
}

// The other kinds, each asked with its own words: the camera and the microphone are the
// engine's stand-in devices here, for the machine has none.
struct RequestCase {
    const char* name;
    // The JavaScript expression evaluates to a promise; the page attaches its own handlers to it.
    const char* request; // a promise of the page's request
    const char* words;
    const char* button;
    double answer; // 1 allowed, 2 denied
};

void PrintTo(const RequestCase& c, std::ostream* out) { *out << c.name; }

class OtherRequests : public PageRequests, public ::testing::WithParamInterface<RequestCase> {};

TEST_P(OtherRequests, AreAskedWithTheirOwnWords) {
    const RequestCase& c = GetParam();
    server->AddHtml("/request", "Request",
                    ButtonPage(std::string(c.request) +
                                   ".then(function(){answer=1},function(e){"
                                   "answer=e.name==='NotAllowedError'||e.code===1?2:3})",
                               "answer=0"));
    Open("/request");
    // Set on the page's view after the load but before the click that makes the request.
    webkit_settings_set_enable_mock_capture_devices(
        webkit_web_view_get_settings(WEBKIT_WEB_VIEW(PageView())), TRUE);
    ClickPage();
    GtkWindow* dialog = WaitForDialog();
    ASSERT_NE(dialog, nullptr) << "not asked";
    std::string text = Texts(GTK_WIDGET(dialog));
    std::string site = server->Url("");
    // The question must name the site and the kind in one sentence, as "<site> wants to use your
    // camera.".
    EXPECT_NE(text.find(site + " wants to " + c.words + "."), std::string::npos) << text;
    GtkWidget* button = FindButton(GTK_WIDGET(dialog), c.button);
    ASSERT_NE(button, nullptr) << text;
    input->Focus(dialog);
    input->Click(button);
    EXPECT_TRUE(RunUntil([&] { return Evaluate("answer") != 0; }, 10));
    EXPECT_EQ(Evaluate("answer"), c.answer);
}

// Geolocation takes callbacks, so it is wrapped in a promise to share the handlers the other kinds
// use.
const char* const Location =
    "new Promise(function(y,n){navigator.geolocation.getCurrentPosition(y,n)})";

INSTANTIATE_TEST_SUITE_P(
    Kinds, OtherRequests,
    ::testing::Values(RequestCase{"Camera", "navigator.mediaDevices.getUserMedia({video:true})",
                                  "use your camera", "Allow", 1},
                      RequestCase{"Microphone", "navigator.mediaDevices.getUserMedia({audio:true})",
                                  "use your microphone", "Deny", 2},
                      RequestCase{"CameraAndMicrophone",
                                  "navigator.mediaDevices.getUserMedia({video:true,audio:true})",
                                  "use your camera and microphone", "Allow", 1},
                      RequestCase{"Location", Location, "know your location", "Deny", 2}),
    CaseName());

// --- Video and audio ------------------------------------------------------------------------

class Media : public PageRequests, public ::testing::WithParamInterface<const char*> {};

TEST_P(Media, PlaysWithItsTimeRising) {
    Open(std::string("/play-") + GetParam());
    const char* time = "document.querySelector('video').currentTime";
    // A current time past half a second proves playback started; on failure the media error code
    // is printed, 0 when there is none.
    EXPECT_TRUE(RunUntil([&] { return Evaluate(time) > 0.5; }, 20))
        << "it never played; error "
        << Evaluate("(document.querySelector('video').error||{code:0}).code");
    double first = Evaluate(time);
    // A second rise past the first reading shows the clip keeps playing and did not stop after
    // starting.
    EXPECT_TRUE(RunUntil([&] { return Evaluate(time) > first + 0.5; }, 10));
    EXPECT_EQ(Evaluate("document.querySelector('video').videoWidth"), 160);
    // The page is told of each frame shown, as a player drawing over its video needs.
    double shown = Evaluate("shown");
    EXPECT_TRUE(RunUntil([&] { return Evaluate("shown") > shown + 5; }, 5))
        << "the page was told of " << Evaluate("shown") << " frames shown";
    // Both clips must carry an audio track as well as video.
    EXPECT_EQ(Evaluate("document.querySelector('video').audioTracks.length"), 1)
        << "no sound track";
}

// Any clip other than the mp4 is named after the second pair of codecs.
INSTANTIATE_TEST_SUITE_P(Clips, Media, ::testing::Values("clip.mp4", "clip.webm"),
                         [](const auto& info) {
                             return std::string(info.param) == "clip.mp4" ? "H264AndAac"
                                                                          : "Vp9AndOpus";
                         });

} // namespace

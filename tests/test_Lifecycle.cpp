#include "platform/EdgeBrowser.h"
#include "tests/support/MainLoop.h"
#include "tests/support/TestServer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A web view on its own in a window, so that nothing else asks it to navigate.
class Lifecycle : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        server = new TestServer;
        server->AddHtml("/first", "First");
        server->AddHtml("/second", "Second");
    }
    static void TearDownTestSuite() { delete server; }

    void SetUp() override {
        window = GTK_WINDOW(gtk_window_new());
        browser = T_EDGE_BROWSER(g_object_new(T_TYPE_EDGE_BROWSER, nullptr));
        gtk_window_set_child(window, GTK_WIDGET(browser));
        gtk_window_set_default_size(window, 400, 300);
        gtk_window_present(window);
        g_signal_connect(browser, "navigation-completed",
                         G_CALLBACK(+[](TEdgeBrowser* b, gboolean, int, Lifecycle* self) {
                             self->completed.push_back(b->LocationURL());
                         }),
                         this);
    }
    void TearDown() override { gtk_window_destroy(window); }

    void WaitForEngine() {
        ASSERT_TRUE(RunUntil([&] { return browser->State() == TBrowserState::Created; }));
    }

    static TestServer* server;
    GtkWindow* window = nullptr;
    TEdgeBrowser* browser = nullptr;
    std::vector<std::string> completed;
};

TestServer* Lifecycle::server = nullptr;

TEST_F(Lifecycle, IsInertUntilTheFirstNavigate) {
    RunFor(0.3);
    EXPECT_EQ(browser->State(), TBrowserState::NotCreated);
    browser->GoBack();
    browser->GoForward();
    browser->Refresh();
    browser->RefreshBypassingCache();
    browser->Stop();
    RunFor(0.3);
    EXPECT_EQ(browser->State(), TBrowserState::NotCreated);
    EXPECT_EQ(browser->Progress(), 0);
    EXPECT_EQ(browser->LocationURL(), "");
    EXPECT_EQ(browser->DocumentTitle(), "");
}

TEST_F(Lifecycle, NavigateReturnsAtOnceAndTheEngineVisitsTheAddressWhenReady) {
    browser->Navigate(server->Url("/first"));
    EXPECT_EQ(browser->State(), TBrowserState::Creating);
    EXPECT_EQ(browser->LocationURL(), "") << "reads are empty until the engine exists";
    ASSERT_TRUE(RunUntil([&] { return completed.size() == 1; }));
    EXPECT_EQ(completed[0], server->Url("/first"));
    EXPECT_EQ(browser->DocumentTitle(), "First");
}

TEST_F(Lifecycle, OnlyTheLastEarlyAddressIsVisited) {
    int firstRequests = server->RequestCount("/first");
    browser->Navigate(server->Url("/first"));
    browser->Navigate(server->Url("/second"));
    browser->Navigate(" \t\r\n"); // blank: not remembered, so it does not replace /second
    ASSERT_TRUE(RunUntil([&] { return completed.size() == 1; }));
    RunFor(0.5);
    EXPECT_EQ(completed, std::vector<std::string>{server->Url("/second")});
    EXPECT_EQ(server->RequestCount("/first"), firstRequests);
}

TEST_F(Lifecycle, BlankAddressBeforeTheEngineExistsIsNotRemembered) {
    browser->Navigate("   ");
    WaitForEngine();
    RunFor(1.0);
    EXPECT_TRUE(completed.empty());
    EXPECT_EQ(browser->LocationURL(), "");
}

TEST_F(Lifecycle, CommandsBeforeTheEngineExistsAreNotQueued) {
    int requests = server->RequestCount("/first");
    browser->Navigate(server->Url("/first"));
    browser->Refresh();
    browser->RefreshBypassingCache();
    browser->GoBack();
    browser->Stop(); // were it kept for later, the first page would never load
    ASSERT_TRUE(RunUntil([&] { return completed.size() == 1; }));
    RunFor(1.0);
    EXPECT_EQ(completed.size(), 1u);
    EXPECT_EQ(server->RequestCount("/first"), requests + 1);
}

TEST_F(Lifecycle, EmptyAddressGoesToTheEngineOnceItExists) {
    browser->Navigate(server->Url("/first"));
    ASSERT_TRUE(RunUntil([&] { return completed.size() == 1; }));
    browser->Navigate("");
    ASSERT_TRUE(RunUntil([&] { return completed.size() == 2; }));
    EXPECT_EQ(completed[1], "") << "the engine shows about:blank for it";
}

// The engine, asked for and not yet made, is never made for a window that is gone: the browser
// goes away with it, and had its engine been made on the way, its state would say so.
TEST_F(Lifecycle, ClosingTheWindowWhileTheEngineIsBeingCreated) {
    int requests = server->RequestCount("/first");
    struct Gone {
        bool gone = false;
        TBrowserState state = TBrowserState::NotCreated;
    } seen;
    g_object_weak_ref(
        G_OBJECT(browser),
        +[](gpointer data, GObject* object) {
            auto* seen = static_cast<Gone*>(data);
            seen->gone = true;
            seen->state = T_EDGE_BROWSER(object)->State(); // disposed, not yet finalized
        },
        &seen);
    browser->Navigate(server->Url("/first"));
    ASSERT_EQ(browser->State(), TBrowserState::Creating);
    gtk_window_destroy(window);
    window = GTK_WINDOW(gtk_window_new());
    ASSERT_TRUE(RunUntil([&] { return seen.gone; }, 5)) << "the browser outlived its window";
    EXPECT_NE(seen.state, TBrowserState::Created) << "an engine was made for a closed window";
    RunFor(0.5); // a load, had one been asked for, would have reached the server by now
    EXPECT_EQ(server->RequestCount("/first"), requests);
    EXPECT_TRUE(completed.empty());
}

} // namespace

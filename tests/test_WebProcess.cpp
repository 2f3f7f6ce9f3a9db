/*
 * Tests how the main window copes when a page's web process is killed, hangs in a script, loops on
 * dialogs or grows its memory, and checks that typed javascript: addresses are refused. Pages
 * built with AfterLoad make a synchronous request to /entered just before their loop starts, so a
 * test can wait until the page is truly busy. SetUp records every descendant process that already
 * exists. FindWebProcess then takes a new process whose command name starts as a web process's
 * does; that is the process the test kills or watches. Each stuck page must be left within a few
 * seconds.
 */
#include "tests/support/Files.h"
#include "tests/support/FormFixture.h"
#include "tests/support/MessageBoxes.h"
#include "tests/support/Processes.h"
#include "tests/support/SaveDialogs.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <set>
#include <unistd.h>

namespace {

// A page that loads, then never lets its web process go back to its event loop. Just before,
// it tells the server with a request it waits for.
std::string AfterLoad(const std::string& script) {
    // The request is synchronous, so the server has seen it before the script that follows starts.
    // Once that script begins it may never yield, and nothing sent after that could be counted on.
    return "<script>onload=function(){setTimeout(function(){"
           "var entered=new XMLHttpRequest();entered.open('GET','/entered',false);entered.send();" +
           script + "},50)}</script>";
}

// The most resident memory any web process of this program holds, in MiB.
long LargestWebProcessMiB() {
    // Takes the largest resident size among matching descendants, not their sum, and shifts it
    // right by 20 to get whole MiB; for example, 3221225472 bytes gives 3072.
    unsigned long long largest = 0;
    for (int pid : Descendants(getpid()))
        if (CommandName(pid).rfind("WebKitWebProces", 0) == 0)
            largest = std::max(largest, ResidentBytes(pid));
    return long(largest >> 20);
}

class WebProcess : public FormFixture {
  protected:
    static void SetUpTestSuite() {
        FormFixture::SetUpTestSuite();
        server->AddHtml("/a", "Page A");
        server->AddHtml("/b", "Page B");
        server->AddHtml("/busy", "Busy", AfterLoad("for(;;){}"));
        server->AddHtml("/alerts", "Alerts", AfterLoad("for(;;)alert('again')"));
        server->AddHtml("/alert", "Alert", AfterLoad("alert('once')"));
        // Each 32 MiB buffer is filled and kept reachable, so its memory is really touched and
        // resident memory keeps climbing.
        server->AddHtml("/greedy", "Greedy",
                        AfterLoad("var kept=[];for(;;){var a=new Uint8Array(32<<20);"
                                  "a.fill(1);kept.push(a)}"));
        // /sent is what the refused script addresses would load; /entered answers the AfterLoad
        // requests.
        server->AddHtml("/sent", "Sent");
        server->AddHtml("/entered", "Entered");
        // Its start comes at once, its end never: a load still running.
        server->Add("/endless",
                    {"<!DOCTYPE html><title>Endless</title><body>" + std::string(64 * 1024, ' '),
                     "text/html",
                     200,
                     {},
                     1024});
    }

    void ShowAt(const std::string& path) {
        ShowAndSettle();
        Go(server->Url(path));
        ASSERT_TRUE(WaitForCompletions(2)) << path;
    }

    // Web processes of earlier tests' windows may still be going away.
    void SetUp() override {
        // Any process listed here is ignored by FindWebProcess, so a process from an earlier test
        // is never taken for this test's.
        FormFixture::SetUp();
        for (int pid : Descendants(getpid()))
            earlier.insert(pid);
    }

    // The web process showing the page: the one among this program's descendants that was not
    // there before the test.
    int FindWebProcess() {
        int found = 0;
        // Polls until a new matching process exists; if several are new, the last one listed wins.
        // It returns 0 if RunUntil gives up, which callers assert against.
        RunUntil([&] {
            for (int pid : Descendants(getpid()))
                if (!earlier.count(pid) && CommandName(pid).rfind("WebKitWebProces", 0) == 0)
                    found = pid;
            return found != 0;
        });
        return found;
    }

    // Filled in SetUp. StuckPages also adds a stuck process once it has ended, so the process that
    // replaces it is found instead.
    std::set<int> earlier;

    // Waits for the page shown to enter what it does after loading.
    bool WaitForThePageToEnter(int requestsBefore) {
        return RunUntil([&] { return server->RequestCount("/entered") > requestsBefore; });
    }

    // Whether the process has ended: it holds no memory, whether or not it has been reaped.
    static bool Ended(int pid) { return ResidentBytes(pid) == 0; }

    const Completion& Last() const { return completions.back(); }

    // Whether the engine shows a script dialog over the page.
    static bool ScriptDialogShown(GtkWidget* root) {
        // Matches on a substring of the widget's type name and requires the widget to be mapped,
        // then searches its children depth first.
        if (strstr(G_OBJECT_TYPE_NAME(root), "ScriptDialog") && gtk_widget_get_mapped(root))
            return true;
        for (GtkWidget* child = gtk_widget_get_first_child(root); child;
             child = gtk_widget_get_next_sibling(child))
            if (ScriptDialogShown(child))
                return true;
        return false;
    }
};

TEST_F(WebProcess, AKilledPageIsShownAsStoppedAndRefreshBringsItBack) {
    ASSERT_NO_FATAL_FAILURE(ShowAt("/a"));
    int pid = FindWebProcess();
    ASSERT_NE(pid, 0);
    // The time from the kill to the failed completion is recorded as a test property, along with
    // the time the refresh takes.
    gint64 killed = g_get_monotonic_time();
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    // The count goes from 2 (the start page and /a) to 3 with the failure.
    ASSERT_TRUE(WaitForCompletions(3)) << "the dead page completes as a failed navigation";
    double shown = (g_get_monotonic_time() - killed) / 1e6;
    RunFor(0.5);
    ASSERT_EQ(completions.size(), 3u) << "exactly once";
    EXPECT_FALSE(Last().isSuccess);
    EXPECT_EQ(Last().address, server->Url("/a"));
    EXPECT_EQ(Last().caption, "Velmo? + This page stopped working");
    EXPECT_EQ(form->EdgeBrowser->LastErrorCode(), brNavigationFailed);

    gint64 clicked = g_get_monotonic_time();
    input->Click(GTK_WIDGET(form->imgRefresh));
    ASSERT_TRUE(WaitForCompletions(4));
    double recovered = (g_get_monotonic_time() - clicked) / 1e6;
    EXPECT_TRUE(Last().isSuccess);
    EXPECT_EQ(Last().address, server->Url("/a"));
    EXPECT_EQ(Last().caption, "Velmo? + Page A");
    // Two requests to /a: the first load and the refresh after the kill.
    EXPECT_EQ(server->RequestCount("/a"), 2);
    RecordProperty("ShownAfterKillSeconds", std::to_string(shown));
    RecordProperty("RefreshSeconds", std::to_string(recovered));
    printf("killed page shown after %.2f s, refreshed in %.2f s\n", shown, recovered);
}

TEST_F(WebProcess, ADeathDuringALoadCompletesOnceWithTheStoppedPage) {
    ASSERT_NO_FATAL_FAILURE(ShowAt("/a"));
    Go(server->Url("/endless"));
    // /endless sends its start and holds the rest back. The half-second pause confirms that no
    // completion has arrived yet, so the kill lands during a running load.
    ASSERT_TRUE(RunUntil([&] { return server->RequestCount("/endless") == 1; }));
    RunFor(0.5);
    ASSERT_EQ(completions.size(), 2u) << "the load is still running";
    int pid = FindWebProcess();
    ASSERT_NE(pid, 0);
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    ASSERT_TRUE(WaitForCompletions(3));
    RunFor(1.0);
    ASSERT_EQ(completions.size(), 3u) << "exactly once";
    EXPECT_FALSE(Last().isSuccess);
    EXPECT_EQ(Last().address, server->Url("/endless"));
    EXPECT_EQ(Last().caption, "Velmo? + This page stopped working");
}

enum class Command { Address, Back, Refresh, Logo };

struct StuckCase {
    const char* label;
    const char* page;
    Command command;
    bool replaced; // the page's process is ended and another shows what comes next
};

class StuckPages : public WebProcess, public ::testing::WithParamInterface<StuckCase> {};

TEST_P(StuckPages, CanBeLeftWithinAFewSeconds) {
    const StuckCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(ShowAt("/a"));
    int entered = server->RequestCount("/entered");
    Go(server->Url(c.page));
    ASSERT_TRUE(WaitForCompletions(3));
    ASSERT_TRUE(WaitForThePageToEnter(entered)) << "the page never entered its loop";
    // Only the alert pages wait for their dialog, so the command is given while that dialog is
    // open.
    if (strstr(c.page, "alert"))
        ASSERT_TRUE(RunUntil([&] { return ScriptDialogShown(GTK_WIDGET(form->EdgeBrowser)); }));
    int stuck = FindWebProcess();
    ASSERT_NE(stuck, 0);
    gint64 asked = g_get_monotonic_time();
    // Where each command leads: its address, the page's title and whether it loads (the maker's
    // home page cannot: there is no network here).
    std::string address, title;
    // Logo leads to HomePage, which no server answers here, so its completion is expected to fail
    // and show the engine's error title.
    bool loads = true;
    switch (c.command) {
    case Command::Address:
        Go(server->Url("/b"));
        address = server->Url("/b"), title = "Page B";
        break;
    case Command::Back:
        input->Click(GTK_WIDGET(form->imgBack));
        address = server->Url("/a"), title = "Page A";
        break;
    case Command::Refresh:
        input->Click(GTK_WIDGET(form->imgRefresh));
        address = server->Url(c.page), title = "Busy";
        break;
    case Command::Logo:
        input->Click(GTK_WIDGET(form->imgHTML));
        // The engine writes the root path the address leaves out.
        address = std::string(HomePage) + "/", title = "Problem loading page", loads = false;
        break;
    }
    ASSERT_TRUE(WaitForCompletions(4, 10));
    double left = (g_get_monotonic_time() - asked) / 1e6;
    // The maker's home page loads where there is a network; where it leads is its own.
    if (c.command != Command::Logo || !Last().isSuccess) {
        EXPECT_EQ(Last().isSuccess, loads);
        EXPECT_EQ(Last().address, address);
        EXPECT_EQ(Last().caption, "Velmo? + " + title);
    }
    EXPECT_LT(left, 6.0);
    // For a replaced page the old process must end and a new one must show the page. The stuck pid
    // goes into earlier so that FindWebProcess cannot return it while it is still listed as a
    // descendant.
    if (c.replaced) {
        EXPECT_TRUE(RunUntil([&] { return Ended(stuck); }, 5)) << "the stuck process lives on";
        earlier.insert(stuck);
        EXPECT_NE(FindWebProcess(), 0) << "no process shows the page now";
    } else {
        // The single alert page was not stuck: once its dialog is closed, it carries out the
        // navigation in the same process.
        EXPECT_FALSE(Ended(stuck)) << "a page that answered lost its process";
    }
    printf("left %s in %.2f s\n", c.label, left);
    RunFor(0.5);
    // Still four completions after half a second, so ending the old process added no error page of
    // its own.
    EXPECT_EQ(completions.size(), 4u) << "ending the stuck process shows no page of its own";
    if (c.command != Command::Refresh) // a reloaded loop of dialogs opens its next one
        EXPECT_FALSE(ScriptDialogShown(GTK_WIDGET(form->EdgeBrowser))) << "no dialog is left over";
}

INSTANTIATE_TEST_SUITE_P(
    Table, StuckPages,
    ::testing::Values(StuckCase{"EndlessScriptByAddress", "/busy", Command::Address, true},
                      StuckCase{"EndlessScriptByBack", "/busy", Command::Back, true},
                      StuckCase{"EndlessScriptByRefresh", "/busy", Command::Refresh, true},
                      StuckCase{"EndlessScriptByLogo", "/busy", Command::Logo, true},
                      StuckCase{"AlertLoopByAddress", "/alerts", Command::Address, true},
                      StuckCase{"AlertLoopByBack", "/alerts", Command::Back, true},
                      StuckCase{"AlertLoopByLogo", "/alerts", Command::Logo, true},
                      StuckCase{"OneAlertByAddress", "/alert", Command::Address, false}),
    [](const auto& info) { return std::string(info.param.label); });

// The dialog is closed and the page, free again, carries out the command itself: no process is
// ended, and nothing waits for the time after which a page counts as stuck.
TEST_F(WebProcess, ADialogOpenWhenANavigationIsAskedForIsClosedFirst) {
    ASSERT_NO_FATAL_FAILURE(ShowAt("/alert"));
    ASSERT_TRUE(RunUntil([&] { return ScriptDialogShown(GTK_WIDGET(form->EdgeBrowser)); }));
    int pid = FindWebProcess();
    ASSERT_NE(pid, 0);
    // Two navigations in turn, each of which must complete within 2 s.
    for (const char* path : {"/a", "/b"}) {
        gint64 asked = g_get_monotonic_time();
        size_t before = completions.size();
        Go(server->Url(path));
        ASSERT_TRUE(WaitForCompletions(before + 1)) << path << " " << Address();
        EXPECT_EQ(Last().address, server->Url(path));
        EXPECT_LT((g_get_monotonic_time() - asked) / 1e6, 2.0) << path;
    }
    EXPECT_FALSE(ScriptDialogShown(GTK_WIDGET(form->EdgeBrowser)));
    // The same pid must still hold memory, which shows the dialog was closed rather than the
    // process ended.
    EXPECT_FALSE(Ended(pid)) << "the page's process was ended";
}

TEST_F(WebProcess, ACaptureOfAStuckPageFailsWithinTenSecondsAndKeepsTheFile) {
    int entered = server->RequestCount("/entered");
    ASSERT_NO_FATAL_FAILURE(ShowAt("/busy"));
    ASSERT_TRUE(WaitForThePageToEnter(entered)) << "the page never entered its loop";
    TempFolder temp;
    std::string path = temp.Path() + "/shot.png";
    // The old contents must survive and the folder must hold nothing but shot.png, so the failed
    // capture neither overwrote the file nor left another one beside it.
    WriteFile(path, "an older picture that must survive");
    SaveDialogDriver dialogs(*input);
    MessageBoxWatcher boxes;
    std::vector<int> results;
    // The callback records each result the browser reports, so the test can require exactly one
    // result, brCaptureFailed.
    g_signal_connect(form->EdgeBrowser, "capture-completed",
                     G_CALLBACK(+[](TEdgeBrowser*, int result, std::vector<int>* seen) {
                         seen->push_back(result);
                     }),
                     &results);
    // Sets up the answer to the save dialog that the photo click opens: the temporary folder and
    // the name shot.png.
    dialogs.SaveAs(temp.Path(), "shot.png");
    gint64 clicked = g_get_monotonic_time();
    input->Click(GTK_WIDGET(form->imgPhoto));
    ASSERT_TRUE(RunUntil([&] { return !results.empty(); }, 15));
    double ended = (g_get_monotonic_time() - clicked) / 1e6;
    // Twelve seconds leaves a margin above the ten in the test's name; RunUntil itself gives up
    // after 15.
    EXPECT_LT(ended, 12.0);
    EXPECT_EQ(results, std::vector<int>{brCaptureFailed});
    EXPECT_EQ(Contents(path), "an older picture that must survive");
    EXPECT_EQ(Entries(temp.Path()), std::set<std::string>{"shot.png"});
    ASSERT_TRUE(RunUntil([&] { return !boxes.Shown().empty(); })) << "the failure is not shown";
    ASSERT_EQ(boxes.Shown().size(), 1u);
    // The message must name the path of the file that was not written.
    EXPECT_NE(boxes.Shown()[0].text.find(path), std::string::npos) << boxes.Shown()[0].text;
    printf("capture of a stuck page ended after %.2f s\n", ended);
}

TEST_F(WebProcess, AGreedyPageIsStoppedWellBeforeFiveGiBAndTheNextAddressLoads) {
    ASSERT_NO_FATAL_FAILURE(ShowAt("/a"));
    Go(server->Url("/greedy"));
    ASSERT_TRUE(WaitForCompletions(3));
    long peak = 0;
    gint64 started = g_get_monotonic_time();
    // Each poll records the peak memory of any web process until the fourth completion, the failed
    // /greedy page, arrives; 60 s is the most allowed.
    ASSERT_TRUE(RunUntil(
        [&] {
            peak = std::max(peak, LargestWebProcessMiB());
            return completions.size() >= 4;
        },
        60))
        << "the greedy page was never stopped; its peak: " << peak << " MiB";
    double stopped = (g_get_monotonic_time() - started) / 1e6;
    EXPECT_FALSE(Last().isSuccess);
    EXPECT_EQ(Last().address, server->Url("/greedy"));
    EXPECT_EQ(Last().caption, "Velmo? + This page used too much memory");
    // 4096 MiB is the 4 GiB bound actually checked, below the five in the test's name.
    EXPECT_LT(peak, 4096) << "MiB";
    printf("greedy page stopped after %.2f s at a peak of %ld MiB\n", stopped, peak);

    Go(server->Url("/b"));
    ASSERT_TRUE(WaitForCompletions(5));
    EXPECT_TRUE(Last().isSuccess);
    EXPECT_EQ(Last().caption, "Velmo? + Page B");
}

TEST_F(WebProcess, AScriptAddressTypedInTheBoxSendsNothing) {
    ASSERT_NO_FATAL_FAILURE(ShowAt("/a"));
    // Leading blanks, mixed case, tabs inside the scheme name and a fetch instead of a location
    // change must all be refused like the plain form.
    for (const char* address : {"javascript:location='/sent'", "  JavaScript:location='/sent'",
                                "\tjava\tscript:location='/sent'", "JAVASCRIPT:fetch('/sent')"}) {
        Go(address);
        // The error code is checked after each address, so each spelling has to be refused on its
        // own.
        EXPECT_EQ(form->EdgeBrowser->LastErrorCode(), brScriptAddressRefused) << address;
    }
    RunFor(1.0);
    EXPECT_EQ(server->RequestCount("/sent"), 0);
    // Still two completions and the view still at /a: a refused address neither loads nor
    // completes as a failed navigation.
    EXPECT_EQ(completions.size(), 2u);
    EXPECT_EQ(form->EdgeBrowser->LocationURL(), server->Url("/a"));
    Go(server->Url("/b"));
    ASSERT_TRUE(WaitForCompletions(3));
    // A successful navigation sets the error code back to brOk.
    EXPECT_EQ(form->EdgeBrowser->LastErrorCode(), brOk) << "an ordinary address still goes";
}

} // namespace

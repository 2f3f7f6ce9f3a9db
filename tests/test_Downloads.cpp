/*
 * Drives downloads from served pages through the form. Each test arranges how a scripted save
 * dialog will answer and starts a download, by a click or by a page that downloads as it loads. It
 * then checks the file, the folder's entries, message boxes and the progress in the address box.
 * Every test starts with the user's download folder pointed at a temporary folder, and a message
 * box watcher lives for the whole test. Some tests hook the engine's download-started, failed and
 * decide-destination signals to act at a chosen moment.
 */
#include "tests/support/Files.h"
#include "tests/support/FormFixture.h"
#include "tests/support/MessageBoxes.h"
#include "tests/support/SaveDialogs.h"

#include <glib/gstdio.h>
#include <webkit/webkit.h>

#include <utility>

#include <set>

namespace {

// Every byte value, in a pattern that does not repeat at block boundaries; larger than the
// small disk, so that it cannot fit there.
std::string Payload() {
    // 300 × 1024 = 307200 bytes, larger than the small disk.
    std::string data(300 * 1024, '\0');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = char((i * 7 + i / 251) & 0xff);
    return data;
}

// report.bin gives attachment; filename="report.bin".
std::string Attachment(const std::string& name) { return "attachment; filename=\"" + name + "\""; }

// A link across the whole page, so that a click anywhere on the view follows it.
std::string WholePageLink(const std::string& href, const std::string& extra = "") {
    // extra lands inside the a tag, as with download='saved notes.txt' for the attribute page.
    return "<style>html,body{margin:0;height:100%}</style><a href='" + href + "' " + extra +
           " style='display:block;width:100%;height:100%'>download</a>";
}

class Downloads : public FormFixture {
  protected:
    static void SetUpTestSuite() {
        FormFixture::SetUpTestSuite();
        server->Add("/report.bin", {Payload(),
                                    "application/octet-stream",
                                    200,
                                    {{"Content-Disposition", Attachment("report.bin")}}});
        server->AddHtml("/click", "Click", WholePageLink("/report.bin"));
        server->AddHtml("/frame", "Frame",
                        "<iframe style='display:none' src='/report.bin'></iframe>");
        server->Add("/notes.txt", {"plain notes\n", "text/plain"});
        server->AddHtml("/attribute", "Attribute",
                        WholePageLink("/notes.txt", "download='saved notes.txt'"));
        // No Content-Disposition and a type the engine cannot show, so the name proposed comes
        // from the path: raw.
        server->Add("/raw", {Payload(), "application/octet-stream"});
        server->AddHtml("/click-raw", "Raw", WholePageLink("/raw"));
        // The header's name climbs out of the folder and starts with a dot; the table expects only
        // profile to be proposed.
        server->Add(
            "/sneaky",
            {"sneaky", "text/plain", 200, {{"Content-Disposition", Attachment("../../.profile")}}});
        server->AddHtml("/click-sneaky", "Sneaky", WholePageLink("/sneaky"));
        // Half of it comes at once, the rest never: a download that keeps running.
        server->Add("/held.bin", {std::string(1 << 20, 'h'),
                                  "application/octet-stream",
                                  200,
                                  {{"Content-Disposition", Attachment("held.bin")}},
                                  512 * 1024});
        // held.bin is 1 << 20 = 1048576 bytes, of which 512 × 1024 = 524288 are sent, so its
        // progress stays at 0.5; tests check it lies between 0.4 and 0.6.
        server->AddHtml("/click-held", "Held", WholePageLink("/held.bin"));
        server->AddHtml("/b", "Page B");
    }

    void SetUp() override {
        FormFixture::SetUp();
        dialogs = new SaveDialogDriver(*input);
        // Every test starts with a download folder; Cancelling may switch it off for its own case.
        UseDownloadFolder(true);
    }

    void TearDown() override {
        delete dialogs;
        FormFixture::TearDown();
    }

    // Points the user's download folder at the test's own folder, or at one that does not exist,
    // which leaves the user without one. (GLib keeps a folder it once read when the setting is
    // gone from the file, so the setting is changed, never removed.)
    void UseDownloadFolder(bool set) {
        std::string config = std::string(g_get_user_config_dir()) + "/user-dirs.dirs";
        // With set false the line names folder/missing, which no test creates.
        WriteFile(config, "XDG_DOWNLOAD_DIR=\"" + (set ? folder : folder + "/missing") + "\"\n");
        // Without the reload GLib would go on using the folder it read before.
        g_reload_user_special_dirs_cache();
    }

    // Shows the page and, when asked, clicks the view as a user would.
    void StartFrom(const std::string& path, bool click) {
        ShowAndSettle();
        Go(server->Url(path));
        ASSERT_TRUE(WaitForCompletions(2)) << path;
        // With click false the page starts the download by itself, as the hidden frame does.
        if (click)
            input->Click(GTK_WIDGET(form->EdgeBrowser));
        // Every caller expects the download to ask where it goes, so the caller stops if no dialog
        // shows in time.
        ASSERT_TRUE(RunUntil([&] { return !dialogs->Shown().empty(); })) << "no dialog";
    }

    bool WaitForFile(const std::string& path, const std::string& contents) {
        // A file still being written differs from contents, so this holds only once every byte is
        // there.
        return RunUntil([&] { return Contents(path) == contents; });
    }

    // The address entry's progress fraction shows a running download; tests expect 0 once none
    // runs.
    double Progress() const { return gtk_entry_get_progress_fraction(form->eAdresse); }

    TempFolder temp;
    // Declared after temp, whose path it refers to, so temp is built first.
    const std::string& folder = temp.Path();
    SaveDialogDriver* dialogs = nullptr;
    // Watches for the whole test, so a failure box shown at any moment is counted.
    MessageBoxWatcher boxes;
};

struct TriggerCase {
    const char* label;
    const char* page;
    bool click;
    const char* proposed; // the name the dialog proposes
    const char* contents; // empty: the payload
};

class Triggers : public Downloads, public ::testing::WithParamInterface<TriggerCase> {};

TEST_P(Triggers, AskWhereWithASafeNameThenWriteEveryByte) {
    const TriggerCase& c = GetParam();
    // An empty name keeps the one the dialog proposes, so the file is expected under c.proposed.
    dialogs->SaveAs(folder, "");
    ASSERT_NO_FATAL_FAILURE(StartFrom(c.page, c.click));
    ASSERT_EQ(dialogs->Shown().size(), 1u);
    const SaveDialogDriver::Seen& seen = dialogs->Shown()[0];
    EXPECT_EQ(seen.folder, folder) << "the user's download folder";
    EXPECT_EQ(seen.name, c.proposed);
    EXPECT_TRUE(seen.modal);
    EXPECT_EQ(seen.transientFor, GTK_WINDOW(form));
    // Empty contents stands for the 307200-byte payload.
    std::string expected = *c.contents ? c.contents : Payload();
    ASSERT_TRUE(WaitForFile(folder + "/" + c.proposed, expected));
    // Gives a temporary file time to be removed before the folder is listed.
    RunFor(0.3);
    EXPECT_EQ(Entries(folder), std::set<std::string>{c.proposed}) << "no temporary file is left";
    EXPECT_TRUE(boxes.Shown().empty()) << "success is silent";
    EXPECT_EQ(Progress(), 0) << "the address box shows no progress once done";
}

// AttachmentInHiddenFrame needs no click: the frame's source downloads as the page loads.
INSTANTIATE_TEST_SUITE_P(
    Table, Triggers,
    ::testing::Values(
        TriggerCase{"AttachmentByClick", "/click", true, "report.bin", ""},
        TriggerCase{"AttachmentInHiddenFrame", "/frame", false, "report.bin", ""},
        TriggerCase{"DownloadAttribute", "/attribute", true, "saved notes.txt", "plain notes\n"},
        TriggerCase{"TypeTheEngineCannotShow", "/click-raw", true, "raw", ""},
        TriggerCase{"PathTricksAndHiddenDots", "/click-sneaky", true, "profile", "sneaky"}),
    [](const auto& info) { return std::string(info.param.label); });

struct CancelCase {
    const char* label;
    bool downloadFolder; // else the user has none and the home folder is offered
};

class Cancelling : public Downloads, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(Cancelling, WritesNothingAndKeepsTheFileOfThatName) {
    // Switched before StartFrom, so the dialog is offered with this setting.
    UseDownloadFolder(GetParam().downloadFolder);
    // With no download folder the home folder is offered, so the old file is put there.
    std::string where = GetParam().downloadFolder ? folder : std::string(g_get_home_dir());
    std::string path = where + "/report.bin";
    WriteFile(path, "an older report that must survive");
    std::set<std::string> before = Entries(where);
    dialogs->Cancel();
    ASSERT_NO_FATAL_FAILURE(StartFrom("/click", true));
    EXPECT_EQ(dialogs->Shown()[0].folder, where);
    RunFor(1.0); // a download, had one gone on, would have written by now
    EXPECT_EQ(Contents(path), "an older report that must survive");
    EXPECT_EQ(Entries(where), before);
    EXPECT_TRUE(boxes.Shown().empty());
    // The home folder is not the test's temporary folder, so the file made there is removed here.
    g_unlink(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(Folders, Cancelling,
                         ::testing::Values(CancelCase{"InTheDownloadFolder", true},
                                           CancelCase{"InTheHomeFolder", false}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(Downloads, ASecondDownloadReplacesTheFirstWholeAfterTheQuestion) {
    std::string path = folder + "/report.bin";
    // 1048576 bytes, more than the 307200-byte payload, so any old tail left behind would stop the
    // file matching the payload.
    WriteFile(path, std::string(1 << 20, 'x'), 0640); // an earlier, larger download
    dialogs->SaveAs(folder, "");
    ASSERT_NO_FATAL_FAILURE(StartFrom("/click", true));
    EXPECT_TRUE(RunUntil([&] { return dialogs->ReplaceQuestions() == 1; }))
        << "GTK asks before a file is replaced";
    ASSERT_TRUE(WaitForFile(path, Payload()));
    RunFor(0.3);
    EXPECT_EQ(Entries(folder), std::set<std::string>{"report.bin"});
    GStatBuf status;
    ASSERT_EQ(g_stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u) << "the file keeps its permissions";
}

TEST_F(Downloads, AFullDiskKeepsTheOldFileAndSaysWhy) {
    std::string where = folder + "/disk";
    // The disk is too small for the 307200-byte payload, so the write runs out of space.
    SmallDisk disk(where);
    if (!disk.Mounted())
        GTEST_SKIP() << "mounting a disk needs root";
    std::string path = where + "/report.bin";
    WriteFile(path, "an older report that must survive");
    std::set<std::string> before = Entries(where);
    dialogs->SaveAs(where, "");
    ASSERT_NO_FATAL_FAILURE(StartFrom("/click", true));
    ASSERT_TRUE(RunUntil([&] { return !boxes.Shown().empty(); }));
    RunFor(0.3);
    EXPECT_EQ(Contents(path), "an older report that must survive") << "byte for byte";
    EXPECT_EQ(Entries(where), before) << "no temporary file is left";
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].title, "Velmo?");
    EXPECT_NE(boxes.Shown()[0].text.find(path), std::string::npos) << boxes.Shown()[0].text;
    EXPECT_NE(boxes.Shown()[0].text.find("space"), std::string::npos) << boxes.Shown()[0].text;
    EXPECT_EQ(Progress(), 0);
}

// Notes when a download the engine starts is cancelled, as against dropped on the way.
void WatchCancel(WebKitNetworkSession*, WebKitDownload* download, bool* cancelled) {
    g_signal_connect(download, "failed",
                     G_CALLBACK(+[](WebKitDownload*, GError* error, bool* seen) {
                         *seen = g_error_matches(error, WEBKIT_DOWNLOAD_ERROR,
                                                 WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER);
                     }),
                     cancelled);
}

TEST_F(Downloads, ARunningDownloadOutlivesNavigationAndClosingTheWindowCancelsIt) {
    std::string path = folder + "/held.bin";
    WriteFile(path, "an older file that must survive");
    dialogs->SaveAs(folder, "");
    bool cancelled = false;
    ShowAndSettle();
    // Connected before navigating, so the held download is watched from its start.
    g_signal_connect(webkit_web_view_get_network_session(WEBKIT_WEB_VIEW(PageView())),
                     "download-started", G_CALLBACK(WatchCancel), &cancelled);
    Go(server->Url("/click-held"));
    ASSERT_TRUE(WaitForCompletions(2));
    input->Click(GTK_WIDGET(form->EdgeBrowser));
    // Half of held.bin is sent, so progress settles near 0.5.
    ASSERT_TRUE(RunUntil([&] { return Progress() > 0.4; })) << "progress shows in the box";
    EXPECT_LT(Progress(), 0.6);

    Go(server->Url("/b"));
    ASSERT_TRUE(WaitForCompletions(3));
    RunFor(0.5);
    EXPECT_GT(Progress(), 0.4) << "navigating on does not cancel the download";
    EXPECT_EQ(Contents(path), "an older file that must survive") << "until the download is whole";
    // The partial download lies in an entry of its own, leaving the old held.bin untouched.
    EXPECT_GT(Entries(folder).size(), 1u) << "the download is written beside it";

    gtk_window_destroy(GTK_WINDOW(form));
    // Cleared, as for any closed window, so nothing later uses it.
    form = nullptr;
    ASSERT_TRUE(RunUntil([&] { return cancelled; })) << "the engine still fetches the download";
    EXPECT_EQ(Entries(folder), std::set<std::string>{"held.bin"}) << "no temporary file is left";
    EXPECT_EQ(Contents(path), "an older file that must survive");
    EXPECT_TRUE(boxes.Shown().empty()) << "a cancelled download is not a failure";
}

TEST_F(Downloads, ClosingTheWindowBeforeTheQuestionAsksNothing) {
    dialogs->SaveAs(folder, "");
    ShowAndSettle();
    Go(server->Url("/click"));
    ASSERT_TRUE(WaitForCompletions(2));
    // The window closes in the same turn of the main loop in which the engine asks where the
    // download goes, just before the question is shown.
    static TForm1** closing;
    // The hook and the idle callback are captureless lambdas used as plain function pointers, so
    // they reach the form through this static pointer.
    closing = &form;
    int requested = server->RequestCount("/report.bin");
    // Referencing the class makes sure WebKitDownload's signals exist before the lookup; the
    // reference is dropped right after.
    gpointer type = g_type_class_ref(WEBKIT_TYPE_DOWNLOAD);
    guint signal = g_signal_lookup("decide-destination", WEBKIT_TYPE_DOWNLOAD);
    g_type_class_unref(type);
    ASSERT_NE(signal, 0u);
    // The hook runs on an emission of decide-destination by any download; returning FALSE removes
    // it after the first.
    g_signal_add_emission_hook(
        signal, 0,
        +[](GSignalInvocationHint*, guint, const GValue*, gpointer) -> gboolean {
            // G_PRIORITY_HIGH_IDLE runs ahead of default-idle sources but after default-priority
            // ones.
            g_idle_add_full(
                G_PRIORITY_HIGH_IDLE,
                +[](gpointer) -> gboolean {
                    gtk_window_destroy(GTK_WINDOW(std::exchange(*closing, nullptr)));
                    return G_SOURCE_REMOVE;
                },
                nullptr, nullptr);
            return FALSE; // once
        },
        nullptr, nullptr);
    input->Click(GTK_WIDGET(form->EdgeBrowser));
    ASSERT_TRUE(RunUntil([&] { return form == nullptr; })) << "the download never started";
    // Exactly one request more: the download started before the window went.
    EXPECT_EQ(server->RequestCount("/report.bin"), requested + 1);
    RunFor(1.0); // a question, had one been shown, would be there by now
    EXPECT_TRUE(dialogs->Shown().empty()) << "a question for a window that is gone";
    EXPECT_TRUE(Entries(folder).empty());
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(Downloads, AFailureWhileTheQuestionIsOpenIsToldOnceANameIsGiven) {
    // The server breaks off as soon as the question shows. The engine reports the failure only
    // once it knows where the download goes, so the name is given a little later.
    bool broken = false, failed = false;
    gint64 brokenAt = 0;
    dialogs->SaveAs(folder, "");
    // The first call breaks the held response. The predicate turns true once the engine has
    // reported the failure, or 2 × G_USEC_PER_SEC = 2000000 µs after the break.
    dialogs->AnswerWhen([&] {
        // std::exchange returns the old flag, so only the first call breaks the server.
        if (!std::exchange(broken, true)) {
            server->BreakHeld();
            brokenAt = g_get_monotonic_time();
        }
        return failed || g_get_monotonic_time() - brokenAt > 2 * G_USEC_PER_SEC;
    });
    ShowAndSettle();
    Go(server->Url("/click-held"));
    ASSERT_TRUE(WaitForCompletions(2));
    WebKitNetworkSession* session =
        webkit_web_view_get_network_session(WEBKIT_WEB_VIEW(PageView()));
    gulong started = g_signal_connect(
        session, "download-started",
        G_CALLBACK(+[](WebKitNetworkSession*, WebKitDownload* download, bool* failed) {
            // Swapped, so the flag comes as the one argument the lambda takes.
            g_signal_connect_swapped(download, "failed",
                                     G_CALLBACK(+[](bool* failed) { *failed = true; }), failed);
        }),
        &failed);
    input->Click(GTK_WIDGET(form->EdgeBrowser));
    ASSERT_TRUE(RunUntil([&] { return broken; })) << "no question";
    ASSERT_TRUE(RunUntil([&] { return !dialogs->Shown().empty(); })) << "no answer given";
    ASSERT_TRUE(RunUntil([&] { return failed; })) << "the engine never saw the failure";
    ASSERT_TRUE(RunUntil([&] { return !boxes.Shown().empty(); })) << "the failure is not told";
    // The handler points at the local failed, so it is disconnected before that variable goes out
    // of scope.
    g_signal_handler_disconnect(session, started);
    RunFor(0.3);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    // The message names the path the download was going to.
    EXPECT_NE(boxes.Shown()[0].text.find(folder + "/held.bin"), std::string::npos)
        << boxes.Shown()[0].text;
    EXPECT_TRUE(Entries(folder).empty()) << "nothing is left of it";
    EXPECT_EQ(Progress(), 0);
}

} // namespace

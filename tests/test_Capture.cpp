/*
 * Drives the form's camera image end to end. Each test shows a page, arranges how a scripted save
 * dialog will answer, clicks the camera, then checks three things: the file written, the results
 * from the browser's capture-completed signal, and any message box. The suite serves a page
 * painted in one colour. A saved picture can then be checked for size against the view and for its
 * centre pixel against that colour. SetUp connects the signal before any click, so results tells a
 * test whether there were none, one or several.
 */
#include "tests/support/Files.h"
#include "tests/support/FormFixture.h"
#include "tests/support/MessageBoxes.h"
#include "tests/support/SaveDialogs.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib/gstdio.h>
#include <webkit/webkit.h>

#include <set>
#include <utility>

namespace {

const char* const PngMagic = "\x89PNG\r\n\x1a\n";
const char* const JpegMagic = "\xff\xd8\xff";

class Capture : public FormFixture {
  protected:
    // Must match the rgb() of the /colour page's background; ExpectPicture compares a picture's
    // centre pixel against these three channels.
    static constexpr guint8 Colour[3] = {32, 160, 96};

    static void SetUpTestSuite() {
        FormFixture::SetUpTestSuite();
        // The page has no margin and fills the view, so every pixel of a full-view picture, the
        // centre included, carries this colour.
        server->AddHtml("/colour", "Colour",
                        "<style>html,body{margin:0;height:100%;background:rgb(32,160,96)}</style>");
        // Holds its web process for a while once told to, then says so in its title.
        server->AddHtml("/busy", "Busy",
                        "<script>function hold(ms) { const end = Date.now() + ms;"
                        " while (Date.now() < end) {} document.title = 'Free'; }</script>");
    }

    void SetUp() override {
        FormFixture::SetUp();
        // Built after FormFixture::SetUp because it drives that fixture's input; TearDown deletes
        // it before the fixture is torn down.
        dialogs = new SaveDialogDriver(*input);
        // Every result the browser reports is appended, so a test can see both that a capture
        // ended and how many times.
        g_signal_connect(form->EdgeBrowser, "capture-completed",
                         G_CALLBACK(+[](TEdgeBrowser*, int result, Capture* self) {
                             self->results.push_back(result);
                         }),
                         this);
    }

    void TearDown() override {
        delete dialogs;
        FormFixture::TearDown();
    }

    void ShowColourPage() {
        ShowAndSettle();
        Go(server->Url("/colour"));
        ASSERT_TRUE(WaitForCompletions(2));
    }

    // Clicks the camera; the dialog has been answered by the time the click returns.
    void ClickCamera() { input->Click(GTK_WIDGET(form->imgPhoto)); }

    bool WaitForCapture() {
        // True as soon as the first result arrives, false if RunUntil gives up; tests then compare
        // the whole vector to catch a second, unexpected result.
        return RunUntil([&] { return !results.empty(); });
    }

    // Saves the page over an existing file, confirming GTK's question, and waits for the end.
    void CaptureOver(const std::string& where, const std::string& name) {
        ASSERT_NO_FATAL_FAILURE(ShowColourPage());
        // The answer is arranged before the click, because the click returns only once the dialog
        // has been answered.
        dialogs->SaveAs(where, name);
        ClickCamera();
        // The target already exists, so exactly one replace question is expected; zero or two
        // means it was skipped or repeated.
        EXPECT_EQ(dialogs->ReplaceQuestions(), 1) << "GTK asks before a file is replaced";
        ASSERT_TRUE(WaitForCapture());
    }

    // The file holds one whole picture of the view in the format, showing the page's colour.
    void ExpectPicture(const std::string& path, TPreviewFormat format) {
        std::string data = Contents(path);
        if (format == TPreviewFormat::PNG) {
            EXPECT_EQ(data.substr(0, 8), PngMagic) << path;
            // The last PNG chunk is its four-byte name followed by a four-byte checksum, so the
            // name sits at size minus 8 up to size minus 4.
            EXPECT_EQ(data.substr(data.size() - 8, 4), "IEND") << "ends with its last chunk";
        } else {
            EXPECT_EQ(data.substr(0, 3), JpegMagic) << path;
            EXPECT_EQ(data.substr(data.size() - 2), "\xff\xd9") << "ends with its end marker";
        }
        GError* error = nullptr;
        GdkPixbuf* picture = gdk_pixbuf_new_from_file(path.c_str(), &error);
        // The streamed message is built only when the assertion fails, which is when the loader
        // returned null and has set error.
        ASSERT_NE(picture, nullptr) << error->message;
        GtkWidget* view = GTK_WIDGET(form->EdgeBrowser);
        int scale = gtk_widget_get_scale_factor(view);
        // Sizes are in device pixels: an 800 by 600 view at scale factor 2 must give a 1600 by
        // 1200 picture.
        EXPECT_EQ(gdk_pixbuf_get_width(picture), gtk_widget_get_width(view) * scale);
        EXPECT_EQ(gdk_pixbuf_get_height(picture), gtk_widget_get_height(view) * scale);
        // JPEG is lossy; PNG gives the colour back exactly.
        int tolerance = format == TPreviewFormat::PNG ? 0 : 4;
        // Rows may be padded, so the row offset uses the rowstride: 800 by 600 with 3 channels and
        // rowstride 2400 puts the centre at 300 × 2400 + 400 × 3 = 721200 bytes. Channels 0 to 2
        // are red, green and blue whether or not alpha follows.
        const guint8* centre =
            gdk_pixbuf_get_pixels(picture) +
            gdk_pixbuf_get_height(picture) / 2 * gdk_pixbuf_get_rowstride(picture) +
            gdk_pixbuf_get_width(picture) / 2 * gdk_pixbuf_get_n_channels(picture);
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(centre[channel], Colour[channel], tolerance) << "channel " << channel;
        // Reached only with a loaded picture; when loading failed the ASSERT above has already
        // returned with nothing to release.
        g_object_unref(picture);
    }

    // Declared before folder, which refers to its path, so temp is constructed first and lives as
    // long as the fixture.
    TempFolder temp;
    const std::string& folder = temp.Path();
    SaveDialogDriver* dialogs = nullptr;
    // Filled by the capture-completed handler in the order results arrive.
    std::vector<int> results;
};

struct NameCase {
    const char* label;
    const char* subfolder; // where the name is confirmed, inside the test's folder
    const char* name;
    const char* filterEntry; // selected before confirming; empty keeps the offered one
    TPreviewFormat format;
};

class CaptureNames : public Capture, public ::testing::WithParamInterface<NameCase> {};

TEST_P(CaptureNames, FormatFollowsTheExtensionAndTheNameIsKept) {
    const NameCase& c = GetParam();
    // An empty subfolder saves straight into the test folder; old.pics gives folder/old.pics,
    // whose dot must not be taken for the name's extension.
    std::string where = folder + (*c.subfolder ? "/" + std::string(c.subfolder) : "");
    // Created before the dialog confirms a name inside it.
    g_mkdir_with_parents(where.c_str(), 0700);
    ShowColourPage();
    dialogs->SaveAs(where, c.name, c.filterEntry);
    ClickCamera();
    ASSERT_EQ(dialogs->Shown().size(), 1u);
    ASSERT_TRUE(WaitForCapture());
    // Exactly one result and it is brOk; the browser's last error code must agree.
    EXPECT_EQ(results, std::vector<int>{brOk});
    EXPECT_EQ(form->EdgeBrowser->LastErrorCode(), brOk);
    EXPECT_EQ(Entries(where), std::set<std::string>{c.name})
        << "exactly the name, nothing beside it";
    ExpectPicture(where + "/" + c.name, c.format);
}

// The filter entry never decides the format: the last extension does, in any case, so
// shot.png.jpeg is JPEG and shot.jpeg.png is PNG, while shot, shot.jpg and shot.bmp all give JPEG.
INSTANTIATE_TEST_SUITE_P(
    Table, CaptureNames,
    ::testing::Values(NameCase{"UpperCasePng", "", "shot.PNG", "", TPreviewFormat::PNG},
                      NameCase{"PngThenJpeg", "", "shot.png.jpeg", "", TPreviewFormat::JPEG},
                      NameCase{"JpegThenPng", "", "shot.jpeg.png", "", TPreviewFormat::PNG},
                      NameCase{"NoExtensionWithPngEntry", "", "shot", "PNG", TPreviewFormat::JPEG},
                      NameCase{"DotOnlyInTheFolder", "old.pics", "shot", "", TPreviewFormat::JPEG},
                      NameCase{"Jpg", "", "shot.jpg", "", TPreviewFormat::JPEG},
                      NameCase{"Bmp", "", "shot.bmp", "", TPreviewFormat::JPEG},
                      NameCase{"PngWithJpegEntry", "", "shot.png", "JPEG", TPreviewFormat::PNG}),
    [](const auto& info) { return std::string(info.param.label); });

// The first dialog picks the JPEG entry and saves into folder; the second is cancelled. Both must
// still show the same fresh state, so no filter, folder or name carries over.
TEST_F(Capture, TheDialogIsModalToTheWindowOffersPngFirstAndRemembersNothing) {
    ShowColourPage();
    dialogs->SaveAs(folder, "first.png", "JPEG");
    ClickCamera();
    ASSERT_TRUE(WaitForCapture());
    // Arranged after the first capture ends, so it applies to the second dialog only.
    dialogs->Cancel();
    ClickCamera();
    ASSERT_EQ(dialogs->Shown().size(), 2u);
    for (const SaveDialogDriver::Seen& seen : dialogs->Shown()) {
        EXPECT_EQ(seen.title, "");
        EXPECT_EQ(seen.filters, (std::vector<std::string>{"PNG", "JPEG"}));
        EXPECT_EQ(seen.selectedFilter, "PNG");
        EXPECT_EQ(seen.name, "");
        EXPECT_TRUE(seen.modal);
        EXPECT_EQ(seen.transientFor, GTK_WINDOW(form));
    }
    EXPECT_NE(dialogs->Shown()[1].folder, folder) << "the folder is not kept";
}

TEST_F(Capture, CancellingWritesNothing) {
    ShowColourPage();
    // Read before the click so the check afterwards shows cancelling leaves the error code as it
    // was, whatever it was.
    int before = form->EdgeBrowser->LastErrorCode();
    dialogs->Cancel();
    ClickCamera();
    ASSERT_EQ(dialogs->Shown().size(), 1u);
    RunFor(0.5); // a capture, had one started, would have completed by now
    EXPECT_TRUE(results.empty());
    EXPECT_TRUE(Entries(folder).empty());
    EXPECT_EQ(form->EdgeBrowser->LastErrorCode(), before);
}

TEST_F(Capture, BeforeTheEngineExistsTheDialogShowsAndNoFileIsMade) {
    // The window is not shown, so nothing has asked the engine to come to life.
    ASSERT_EQ(form->EdgeBrowser->State(), TBrowserState::NotCreated);
    dialogs->SaveAs(folder, "shot.png");
    // The window is hidden, so no pointer click can reach the image; its click signal is emitted
    // directly instead.
    g_signal_emit_by_name(form->imgPhoto, "click");
    ASSERT_EQ(dialogs->Shown().size(), 1u);
    RunFor(0.5);
    EXPECT_TRUE(results.empty());
    EXPECT_TRUE(Entries(folder).empty());
    EXPECT_EQ(form->EdgeBrowser->State(), TBrowserState::NotCreated);
}

TEST_F(Capture, ReplacingAFileAsksFirstThenReplacesItWhole) {
    std::string path = folder + "/shot.png";
    // 3 << 20 is 3145728 bytes of x with mode 0640, more than any picture of the view, so a
    // leftover tail would show as extra size.
    WriteFile(path, std::string(3 << 20, 'x'), 0640); // larger than the picture will be
    ASSERT_NO_FATAL_FAILURE(CaptureOver(folder, "shot.png"));
    EXPECT_EQ(results, std::vector<int>{brOk});
    ExpectPicture(path, TPreviewFormat::PNG);
    // Smaller than before: the old file was cut to the picture, not written over in place.
    EXPECT_LT(Contents(path).size(), size_t(3 << 20));
    GStatBuf status;
    ASSERT_EQ(g_stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u) << "the file keeps its permissions";
    EXPECT_EQ(Entries(folder), std::set<std::string>{"shot.png"});
}

// readOnly picks a disk made read-only over one filled up; reason is the system error text the
// message box must contain.
struct DiskCase {
    const char* label;
    bool readOnly; // else full
    const char* reason;
};

class FailingDisk : public Capture, public ::testing::WithParamInterface<DiskCase> {};

TEST_P(FailingDisk, LeavesTheFileAsItWasAndSaysWhy) {
    std::string where = folder + "/disk";
    // SmallDisk mounts a little file system at where; without root it cannot, and the test is
    // skipped rather than failed.
    SmallDisk disk(where);
    if (!disk.Mounted())
        GTEST_SKIP() << "mounting a disk needs root";
    std::string path = where + "/shot.png";
    std::string old = "an older picture that must survive";
    // Written before the disk is broken, so there is an old file to keep.
    WriteFile(path, old);
    if (GetParam().readOnly)
        ASSERT_TRUE(disk.MakeReadOnly());
    else
        ASSERT_TRUE(disk.Fill());
    // Listed after the disk is broken and before the capture, so a temporary file left by the
    // failed write shows up as a difference.
    std::set<std::string> before = Entries(where);
    // Watching starts before the click so the failure's box is not missed.
    MessageBoxWatcher boxes;
    ASSERT_NO_FATAL_FAILURE(CaptureOver(where, "shot.png"));

    EXPECT_EQ(results, std::vector<int>{brCaptureFailed});
    EXPECT_EQ(form->EdgeBrowser->LastErrorCode(), brCaptureFailed);
    EXPECT_EQ(Contents(path), old) << "byte for byte";
    EXPECT_EQ(Entries(where), before) << "no temporary file is left";
    ASSERT_TRUE(RunUntil([&] { return !boxes.Shown().empty(); })) << "the failure is not shown";
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].title, "Velmo?");
    EXPECT_NE(boxes.Shown()[0].text.find(path), std::string::npos) << boxes.Shown()[0].text;
    EXPECT_NE(boxes.Shown()[0].text.find(GetParam().reason), std::string::npos)
        << boxes.Shown()[0].text;
}

INSTANTIATE_TEST_SUITE_P(Disks, FailingDisk,
                         ::testing::Values(DiskCase{"Full", false, "No space left on device"},
                                           DiskCase{"ReadOnly", true, "Read-only file system"}),
                         [](const auto& info) { return std::string(info.param.label); });

// The engine answers a page's requests in order: once a script run after the page let go has
// answered, the picture asked for earlier has come too.
TEST_F(Capture, APictureArrivingWhileTheFailureIsShownChangesNothing) {
    ShowAndSettle();
    Go(server->Url("/busy"));
    ASSERT_TRUE(WaitForCompletions(2));
    // Long enough for the dialog and the capture's own wait of 10 s, even on a loaded machine.
    ASSERT_EQ(Evaluate("setTimeout(() => hold(30000), 0); 1"), 1);
    // The script run just above returns 1 at once; hold starts later from the timer, busies the
    // page for 30 s and only then sets the title to Free.
    auto* view = WEBKIT_WEB_VIEW(PageView());
    // pageFree latches once the title reads Free; asked lets the probe script go out once;
    // pictureCame is set when the probe answers.
    bool pageFree = false, asked = false, pictureCame = false;
    MessageBoxWatcher boxes([&] {
        pageFree = pageFree || g_strcmp0(webkit_web_view_get_title(view), "Free") == 0;
        if (pageFree && !asked) {
            asked = true;
            // Sent only after the page is free. Answers come in order, so this reply means the
            // picture asked for earlier has been delivered too. Any value is released, and the
            // flag is set either way.
            webkit_web_view_evaluate_javascript(
                view, "1", -1, nullptr, nullptr, nullptr,
                +[](GObject* source, GAsyncResult* result, gpointer came) {
                    if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(
                            WEBKIT_WEB_VIEW(source), result, nullptr))
                        g_object_unref(value);
                    *static_cast<bool*>(came) = true;
                },
                &pictureCame);
        }
        return pictureCame;
    });
    dialogs->SaveAs(folder, "shot.png");
    ClickCamera();
    ASSERT_EQ(dialogs->Shown().size(), 1u);
    // 40 s covers the page's 30 s hold; the box must appear while the page is still holding.
    ASSERT_TRUE(RunUntil([&] { return !boxes.Shown().empty(); }, 40)) << "the capture never failed";
    EXPECT_FALSE(pageFree) << "the page let go before the capture gave up: nothing was shown";
    // 60 s lets the hold end, the probe answer and the box close.
    ASSERT_TRUE(RunUntil([&] { return pictureCame && !boxes.AnyOpen(); }, 60));
    // The late picture must not have taken the window down.
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(Evaluate("2"), 2) << "the window and its page still answer";
    EXPECT_EQ(results, std::vector<int>{brCaptureFailed});
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_NE(boxes.Shown()[0].text.find("did not deliver its picture"), std::string::npos)
        << boxes.Shown()[0].text;
    EXPECT_TRUE(Entries(folder).empty()) << "nothing is written, no temporary file is left";
}

TEST_F(Capture, ClosingTheWindowWhileACaptureIsInFlightStillWritesIt) {
    ShowColourPage();
    dialogs->SaveAs(folder, "shot.png");
    // The window closes as soon as the camera's click has asked for the picture, ahead of
    // everything else the main loop has to run.
    struct Closing {
        // A reference to the fixture's pointer, so clearing it here also clears form for the waits
        // below.
        TForm1*& form;
        const std::vector<int>& results;
        bool inFlight = false;
    } closing{form, results};
    // Connected after the image's own handlers, so the click has already asked for the picture;
    // G_PRIORITY_HIGH puts the close ahead of default-priority sources.
    g_signal_connect_after(
        form->imgPhoto, "click", G_CALLBACK(+[](TImage*, Closing* closing) {
            g_idle_add_full(
                G_PRIORITY_HIGH,
                [](gpointer data) -> gboolean {
                    auto* closing = static_cast<Closing*>(data);
                    // Taken at the moment of closing: true means no result had arrived yet, so the
                    // capture really was in flight.
                    closing->inFlight = closing->results.empty();
                    // std::exchange hands the window over to be destroyed and leaves form null,
                    // which is what the test waits for.
                    gtk_window_destroy(GTK_WINDOW(std::exchange(closing->form, nullptr)));
                    return G_SOURCE_REMOVE;
                },
                closing, nullptr);
        }),
        &closing);
    ClickCamera();
    ASSERT_TRUE(RunUntil([&] { return form == nullptr; }));
    ASSERT_TRUE(closing.inFlight) << "the capture completed before the window closed";
    // With the window gone, the capture must still end with brOk and a PNG on disk.
    ASSERT_TRUE(WaitForCapture());
    EXPECT_EQ(results, std::vector<int>{brOk});
    EXPECT_EQ(Contents(folder + "/shot.png").substr(0, 8), PngMagic);
    EXPECT_EQ(Entries(folder), std::set<std::string>{"shot.png"});
}

TEST_F(Capture, ClosingTheWindowUnderTheDialogCancelsIt) {
    ShowColourPage();
    dialogs->CloseOwner();
    ClickCamera();
    ASSERT_EQ(dialogs->Shown().size(), 1u);
    // The driver destroyed the window under the dialog; form is cleared so nothing later uses it.
    form = nullptr; // closed by the driver
    RunFor(0.5);
    EXPECT_TRUE(results.empty());
    EXPECT_TRUE(Entries(folder).empty());
}

} // namespace

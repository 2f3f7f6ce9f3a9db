/*
 * Tests navigation through the form: typed addresses confirmed by keys or the go picture, back,
 * forward and refresh, in-page links, script redirects, failing and odd addresses, and pasted
 * bytes. A small socket wrapper supplies a loopback port that refuses connections. Each test shows
 * the form, whose start page makes the first completion, then navigates and waits until the
 * completion count reaches the expected total. It then checks the address, caption, success flag
 * or error status recorded for the last completion.
 */
#include "tests/support/Cases.h"
#include "tests/support/FormFixture.h"

#include <gio/gio.h>

#include <functional>

namespace {

// A port on which nothing listens: bound, so that nothing else can take its number, and never
// listening, so that a connection to it is refused for as long as the object lives.
class RefusingPort {
  public:
    // Binding to port 0 on loopback lets the system pick a free port; the socket is never told to
    // listen, so connections to it are refused.
    RefusingPort()
        : socket_(g_socket_new(G_SOCKET_FAMILY_IPV4, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP,
                               nullptr)) {
        GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
        GSocketAddress* address = g_inet_socket_address_new(loopback, 0);
        // On a failed bind port_ stays 0, which the test asserts against.
        if (g_socket_bind(socket_, address, FALSE, nullptr)) {
            GSocketAddress* bound = g_socket_get_local_address(socket_, nullptr);
            port_ = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound));
            g_object_unref(bound);
        }
        g_object_unref(address);
        g_object_unref(loopback);
    }
    ~RefusingPort() {
        g_socket_close(socket_, nullptr);
        g_object_unref(socket_);
    }
    // Copies would share the one socket and close and unref it twice.
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;

    int Port() const { return port_; } // 0 when no port could be bound

  private:
    GSocket* socket_;
    int port_ = 0;
};

class Navigation : public FormFixture {
  protected:
    static void SetUpTestSuite() {
        FormFixture::SetUpTestSuite();
        // The link fills a full-width block 400 pixels tall, so a click at (100, 100) in the web
        // view lands on it.
        server->AddHtml(
            "/a", "Page A",
            "<a id=link href=/b style='display:block;width:100%;height:400px'>to b</a>");
        server->AddHtml("/b", "Page B");
        server->AddHtml("/c", "Page C");
        server->AddHtml("/untitled", nullptr, "no title here");
        server->AddHtml("/redirect", "Leaving", "<script>location.replace('/c')</script>");
        // A title element's text is taken literally apart from entities, so the caption should
        // read Late <b>&</b> title.
        server->AddHtml("/slow-title", "Late <b>&amp;</b> title", std::string(200000, ' '));
    }

    void ShowAt(const std::string& path) {
        ShowAndSettle();
        Go(server->Url(path));
        // Two completions: the start page, then the path.
        ASSERT_TRUE(WaitForCompletions(2)) << path;
    }

    const Completion& Last() const { return completions.back(); }
};

TEST_F(Navigation, StartPageIsRequestedWhenTheWindowShowsAndItsFailureStillCompletes) {
    // Before the window shows, the caption has no page part yet and the box is empty.
    EXPECT_EQ(Caption(), "Velmo?");
    EXPECT_EQ(Address(), "");
    ShowAndSettle();
    ASSERT_EQ(completions.size(), 1u);
    // Without a network the start page fails, and box and caption still follow it; with one,
    // they show the page it gave.
    if (!completions[0].isSuccess) {
        EXPECT_EQ(completions[0].address, StartPage);
        EXPECT_EQ(completions[0].caption, "Velmo? + Problem loading page");
    } else {
        EXPECT_EQ(completions[0].address, form->EdgeBrowser->LocationURL());
        EXPECT_EQ(completions[0].caption.rfind("Velmo? + ", 0), 0u) << completions[0].caption;
    }
}

struct KeyCase {
    const char* name;
    const char* keysym;
    std::vector<const char*> modifiers;
};

class ConfirmKeys : public Navigation, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(ConfirmKeys, NavigateToTheTypedAddress) {
    ShowAndSettle();
    gtk_editable_set_text(GTK_EDITABLE(form->eAdresse), server->Url("/b").c_str());
    gtk_widget_grab_focus(GTK_WIDGET(form->eAdresse));
    // Each case presses Return or keypad Enter, alone or with Shift or Control held, and each must
    // navigate.
    input->Key(GetParam().keysym, GetParam().modifiers);
    ASSERT_TRUE(WaitForCompletions(2));
    EXPECT_TRUE(Last().isSuccess);
    EXPECT_EQ(Last().address, server->Url("/b"));
    EXPECT_EQ(Last().caption, "Velmo? + Page B");
}

INSTANTIATE_TEST_SUITE_P(Keys, ConfirmKeys,
                         ::testing::Values(KeyCase{"Return", "Return", {}},
                                           KeyCase{"KeypadEnter", "KP_Enter", {}},
                                           KeyCase{"ShiftReturn", "Return", {"Shift_L"}},
                                           KeyCase{"CtrlReturn", "Return", {"Control_L"}}),
                         CaseName());

TEST_F(Navigation, OtherKeysOnlyEditTheBox) {
    ShowAndSettle();
    gtk_editable_set_text(GTK_EDITABLE(form->eAdresse), server->Url("/b").c_str());
    gtk_widget_grab_focus(GTK_WIDGET(form->eAdresse));
    // Position -1 puts the cursor at the end, so x is appended and the box must read the URL of /b
    // followed by x.
    gtk_editable_set_position(GTK_EDITABLE(form->eAdresse), -1);
    input->Key("x");
    input->Key("Tab");
    RunFor(1.0);
    // Still only the start page's completion: typing and Tab never navigate.
    EXPECT_EQ(completions.size(), 1u);
    EXPECT_EQ(Address(), server->Url("/b") + "x");
}

TEST_F(Navigation, GoPictureNavigatesToTheTypedAddress) {
    ShowAndSettle();
    gtk_editable_set_text(GTK_EDITABLE(form->eAdresse), server->Url("/c").c_str());
    input->Click(GTK_WIDGET(form->imgGo));
    ASSERT_TRUE(WaitForCompletions(2));
    EXPECT_EQ(Last().address, server->Url("/c"));
    EXPECT_EQ(Last().caption, "Velmo? + Page C");
}

TEST_F(Navigation, BackForwardAndRefreshPictures) {
    ShowAt("/b");
    Go(server->Url("/c"));
    ASSERT_TRUE(WaitForCompletions(3));

    struct Step {
        TImage* picture;
        const char* path;
        const char* caption;
    } steps[] = {
        {form->imgBack, "/b", "Velmo? + Page B"},
        {form->imgForward, "/c", "Velmo? + Page C"},
        {form->imgRefresh, "/c", "Velmo? + Page C"},
    };
    // Order matters: back from /c reaches /b, forward returns to /c, and refresh reloads /c,
    // adding one request.
    for (const Step& step : steps) {
        size_t before = completions.size();
        int requests = server->RequestCount("/c");
        input->Click(GTK_WIDGET(step.picture));
        ASSERT_TRUE(WaitForCompletions(before + 1)) << step.path;
        EXPECT_EQ(Last().address, server->Url(step.path));
        EXPECT_EQ(Last().caption, step.caption);
        if (step.picture == form->imgRefresh)
            EXPECT_EQ(server->RequestCount("/c"), requests + 1) << "refresh reloads the page";
    }
}

// Back and forward go nowhere; the refresh after them shows the clicks reached the window and
// that the page shown is still the first.
TEST_F(Navigation, BackWithNoHistoryDoesNothing) {
    ShowAndSettle();
    input->Click(GTK_WIDGET(form->imgBack));
    input->Click(GTK_WIDGET(form->imgForward));
    input->Click(GTK_WIDGET(form->imgRefresh));
    ASSERT_TRUE(WaitForCompletions(2)) << "the refresh never came";
    RunFor(0.5); // a load started by back or forward would complete after it
    // Exactly two, and the refreshed address equals the start page's.
    ASSERT_EQ(completions.size(), 2u);
    EXPECT_EQ(completions[1].address, completions[0].address);
}

TEST_F(Navigation, LogoGoesToTheMakersHomePage) {
    ShowAndSettle();
    input->Click(GTK_WIDGET(form->imgHTML));
    ASSERT_TRUE(WaitForCompletions(2));
    // The engine writes the bare host with its root path.
    EXPECT_EQ(Last().address.rfind(HomePage, 0), 0u) << Last().address;
}

TEST_F(Navigation, LinkClickedInThePageUpdatesBoxAndCaption) {
    ShowAt("/a");
    EXPECT_EQ(Last().caption, "Velmo? + Page A");
    input->Click(GTK_WIDGET(form->EdgeBrowser), 100, 100);
    // Third completion: start, /a, then the link's target /b.
    ASSERT_TRUE(WaitForCompletions(3));
    EXPECT_EQ(Last().address, server->Url("/b"));
    EXPECT_EQ(Last().caption, "Velmo? + Page B");
}

TEST_F(Navigation, ScriptRedirectUpdatesBoxAndCaption) {
    ShowAndSettle();
    Go(server->Url("/redirect"));
    // Waiting on the address instead of a completion count keeps the test independent of whether
    // the leaving page completes before /c.
    ASSERT_TRUE(RunUntil([&] { return Address() == server->Url("/c"); }));
    EXPECT_EQ(Last().caption, "Velmo? + Page C");
}

struct PageCase {
    const char* name;
    // Addresses are functions because the server exists only once the suite is set up, after the
    // parameter values are built; each call reads its URL at test time.
    std::function<std::string()> address;
    bool isSuccess;
    std::function<std::string()> shownAddress;
    const char* caption;
};

class CompletedPages : public Navigation, public ::testing::WithParamInterface<PageCase> {};

// Each navigation completes exactly once, and the caption carries the title of the page that
// just completed, never the one before.
TEST_P(CompletedPages, ShowAddressAndTitleOnce) {
    ShowAt("/b");
    Go(GetParam().address());
    ASSERT_TRUE(WaitForCompletions(3));
    // A second completion for the same load would show here as a fourth.
    RunFor(1.0); // an error page must not complete a second time
    ASSERT_EQ(completions.size(), 3u);
    EXPECT_EQ(Last().isSuccess, GetParam().isSuccess);
    EXPECT_EQ(Last().address, GetParam().shownAddress());
    EXPECT_EQ(Last().caption, GetParam().caption);
}

static std::string Served(const char* path) { return FormFixture::server->Url(path); }

// The cases show that a 404 still counts as success with an empty title, and that about:blank
// succeeds and shows an empty address while a mixed-case spelling fails. A bare word or an unknown
// host fails with the problem-page title and keeps the typed address.
INSTANTIATE_TEST_SUITE_P(
    Pages, CompletedPages,
    ::testing::Values(
        PageCase{"EmptyTitleKeepsTheBlank", [] { return Served("/untitled"); }, true,
                 [] { return Served("/untitled"); }, "Velmo? + "},
        PageCase{"TitleWithMarkup", [] { return Served("/slow-title"); }, true,
                 [] { return Served("/slow-title"); }, "Velmo? + Late <b>&</b> title"},
        PageCase{"NotFoundIsACompletedPage", [] { return Served("/missing"); }, true,
                 [] { return Served("/missing"); }, "Velmo? + "},
        PageCase{"AboutBlank", [] { return std::string("about:blank"); }, true,
                 [] { return std::string(); }, "Velmo? + "},
        PageCase{"AboutBlankInMixedCase", [] { return std::string("About:BLANK"); }, false,
                 [] { return std::string(); }, "Velmo? + Problem loading page"},
        PageCase{"WordWithoutSchemeGoesAsTyped", [] { return std::string("velmo"); }, false,
                 [] { return std::string("velmo"); }, "Velmo? + Problem loading page"},
        PageCase{"UnknownHost", [] { return std::string("https://nowhere.invalid/"); }, false,
                 [] { return std::string("https://nowhere.invalid/"); },
                 "Velmo? + Problem loading page"}),
    CaseName());

TEST_F(Navigation, RefusedConnectionShowsTheAddressThatFailed) {
    ShowAt("/b");
    RefusingPort refusing;
    ASSERT_NE(refusing.Port(), 0);
    // The failing URL points at the refusing loopback port, so the error recorded is a failed
    // connection, not a missing page.
    std::string failing = "http://127.0.0.1:" + std::to_string(refusing.Port()) + "/x";
    Go(failing);
    ASSERT_TRUE(WaitForCompletions(3));
    RunFor(1.0);
    ASSERT_EQ(completions.size(), 3u);
    EXPECT_FALSE(Last().isSuccess);
    EXPECT_EQ(Last().webErrorStatus, wesCannotConnect);
    // The box shows the address that failed, not /b.
    EXPECT_EQ(Last().address, failing);
}

TEST_F(Navigation, HugeAddressDoesNotHurtTheProgram) {
    ShowAndSettle();
    // 1 << 20 is 1,048,576 x characters, a query of about one megabyte; the waits allow 30 instead
    // of the default.
    Go(server->Url("/b?") + std::string(1 << 20, 'x'));
    ASSERT_TRUE(WaitForCompletions(2, 30)) << "the huge address never completed";
    Go(server->Url("/c"));
    // Reaching /c's caption shows the form still navigates after the huge address.
    ASSERT_TRUE(RunUntil([&] { return Last().caption == "Velmo? + Page C"; }, 30));
}

TEST_F(Navigation, ControlCharactersAndStrayBytesPastedIntoTheBox) {
    ShowAndSettle();
    gtk_editable_set_text(GTK_EDITABLE(form->eAdresse), "");
    gtk_widget_grab_focus(GTK_WIDGET(form->eAdresse));
    static const char pasted[] = "http://127.0.0.1/\x01\x02\x7f\xff\xfe\r\nnext\0tail";
    // sizeof pasted - 1 drops only the terminating NUL the literal adds, so the embedded zero byte
    // and the text after it reach the clipboard; static bytes are not copied, which the static
    // array allows.
    GBytes* bytes = g_bytes_new_static(pasted, sizeof pasted - 1);
    GdkContentProvider* content =
        gdk_content_provider_new_for_bytes("text/plain;charset=utf-8", bytes);
    gdk_clipboard_set_content(gtk_widget_get_clipboard(GTK_WIDGET(form)), content);
    input->Key("v", {"Control_L"});
    // The toolkit reads the clipboard asynchronously, so wait until the box holds something.
    ASSERT_TRUE(RunUntil([&] { return !Address().empty(); })) << "nothing was pasted";
    // Several Control chords are then pressed in the box before Return confirms whatever it holds.
    for (const char* letter : {"a", "e", "u", "k"})
        input->Key(letter, {"Control_L"});
    input->Key("Return");
    RunFor(1.0);
    // Whatever the engine made of it, the window still works.
    Go(server->Url("/c"));
    ASSERT_TRUE(
        RunUntil([&] { return !completions.empty() && Last().caption == "Velmo? + Page C"; }));
    // The provider and bytes are released only after the paste has been read and the test is done.
    g_object_unref(content);
    g_bytes_unref(bytes);
}

} // namespace

#include "tests/support/Cases.h"
#include "tests/support/FormFixture.h"
#include "tests/support/PageScript.h"

#include <chrono>
#include <string>

namespace {

// A band a person can click, 300 pixels high across the page, running the given script.
std::string Button(const char* script) {
    return std::string("<div onclick=\"") + script +
           "\" style='height:300px;background:#eee'>click</div>";
}

class Following : public FormFixture {
  protected:
    static void SetUpTestSuite() {
        FormFixture::SetUpTestSuite();
        server->AddHtml("/fragment", "Fragments",
                        "<a href=#details style='display:block;height:300px'>to the details</a>"
                        "<div style='height:3000px'></div><p id=details>Details</p>");
        server->AddHtml("/push", "Pushing", Button("history.pushState({}, '', '/push/next')"));
        server->AddHtml("/replace", "Replacing",
                        Button("history.replaceState({}, '', '/replace/new')"));
        server->AddHtml("/ticking", "Ticking",
                        "<script>window.ticks = 0; setInterval(() => history.pushState({}, '', "
                        "'/ticking/' + ++window.ticks), 150)</script>");
        server->AddHtml("/retitle", "Inbox", Button("document.title = '(3) new messages'"));
        // Once loaded, the page follows a link to another site, which answers late, and then
        // keeps its own process busy, for a while or for good: the other site's load begins in
        // a process of its own before this document can answer anything.
        for (auto [path, busy] :
             {std::pair{"/leaving", "Date.now() < end"}, std::pair{"/leaving-for-good", "true"}})
            server->AddHtml(path, "Leaving",
                            "<a id=next href=" + OtherSite("/late") +
                                ">next</a><script>onload = () => setTimeout(() => {"
                                " document.getElementById('next').click();"
                                " const end = Date.now() + 2000; while (" +
                                busy + "); }, 0)</script>");
        server->AddLate("/late", "<!DOCTYPE html><title>Arrived</title><p>Late", 300);
        // A titled page whose picture comes a second and a half after its title.
        server->AddHtml("/to-slow", "Before the slow page",
                        "<a href=/slow style='display:block;height:300px'>slow</a>");
        server->AddHtml("/slow", "Slow", "<img src=/slow-picture>");
        server->AddLate("/slow-picture", "", 1500);
    }

    // The address of the path on the test server as another site: by name, not by number.
    static std::string OtherSite(const std::string& path) {
        std::string url = server->Url(path);
        return url.replace(url.find("127.0.0.1"), 9, "localhost");
    }

    void ShowAt(const std::string& path) {
        ShowAndSettle();
        Go(server->Url(path));
        ASSERT_TRUE(WaitForCompletions(2)) << path;
        ASSERT_EQ(Address(), server->Url(path));
    }

    void ClickPage() { input->Click(GTK_WIDGET(form->EdgeBrowser), 200, 100); }

    bool BoxFocused() {
        GtkWidget* focus = gtk_root_get_focus(GTK_ROOT(form));
        return focus && (focus == GTK_WIDGET(form->eAdresse) ||
                         gtk_widget_is_ancestor(focus, GTK_WIDGET(form->eAdresse)));
    }
};

enum class Move { Click, ClickThenBack };

struct SameDocumentCase {
    const char* name;
    const char* page;
    Move move;
    const char* shown; // the path the box shows after
};

class SameDocument : public Following, public ::testing::WithParamInterface<SameDocumentCase> {};

TEST_P(SameDocument, BoxFollowsThePageWithoutANewDocument) {
    const SameDocumentCase& c = GetParam();
    ShowAt(c.page);
    ClickPage();
    if (c.move == Move::ClickThenBack) {
        ASSERT_TRUE(RunUntil([&] { return Address() != server->Url(c.page); }, 5))
            << "the click never moved the page";
        input->Key("Left", {"Alt_L"});
    }
    EXPECT_TRUE(RunUntil([&] { return Address() == server->Url(c.shown); }, 5))
        << "the box shows " << Address();
    EXPECT_EQ(completions.size(), 2u) << "no new document";
}

INSTANTIATE_TEST_SUITE_P(
    Moves, SameDocument,
    ::testing::Values(
        SameDocumentCase{"FragmentLink", "/fragment", Move::Click, "/fragment#details"},
        SameDocumentCase{"PushState", "/push", Move::Click, "/push/next"},
        SameDocumentCase{"ReplaceState", "/replace", Move::Click, "/replace/new"},
        SameDocumentCase{"BackWithinThePage", "/push", Move::ClickThenBack, "/push"},
        SameDocumentCase{"BackFromAFragment", "/fragment", Move::ClickThenBack, "/fragment"}),
    CaseName());

// The page pushes a new address every 150 ms. The box follows while the person only looks at it,
// focus included, and keeps the person's text once they type.
TEST_F(Following, TextTypedInTheBoxSurvivesThePagesOwnAddresses) {
    ShowAt("/ticking");
    ASSERT_TRUE(RunUntil([&] { return Address().find("/ticking/") != std::string::npos; }, 5));
    input->Click(GTK_WIDGET(form->eAdresse));
    ASSERT_TRUE(RunUntil([&] { return BoxFocused(); }, 5));
    std::string focused = Address();
    EXPECT_TRUE(RunUntil([&] { return Address() != focused; }, 5))
        << "a box with the focus but no edit still follows";

    input->Key("End");
    input->Type("typed");
    ASSERT_TRUE(RunUntil([&] { return Address().ends_with("typed"); }, 5)) << Address();
    std::string typed = Address();
    double ticks = Evaluate("ticks");
    ASSERT_TRUE(RunUntil([&] { return Evaluate("ticks") >= ticks + 5; }, 10));
    EXPECT_EQ(Address(), typed);
    EXPECT_EQ(completions.size(), 2u);
}

TEST_F(Following, ATitleChangedAfterTheLoadReachesTheCaption) {
    ShowAt("/retitle");
    EXPECT_EQ(Caption(), "Velmo? + Inbox");
    ClickPage();
    EXPECT_TRUE(RunUntil([&] { return Caption() == "Velmo? + (3) new messages"; }, 5)) << Caption();
    EXPECT_EQ(completions.size(), 2u);
}

// A page's title known before its load is over is shown together with its address, when the
// load completes: never beside the address of the page before.
TEST_F(Following, ALoadingPagesTitleWaitsForItsAddress) {
    ShowAt("/to-slow");
    ClickPage();
    std::string mismatch;
    EXPECT_TRUE(RunUntil(
        [&] {
            if (Caption() == "Velmo? + Slow" && Address() != server->Url("/slow"))
                mismatch = Address();
            return completions.size() == 3;
        },
        10));
    EXPECT_EQ(mismatch, "") << "the new title was shown beside this address";
    EXPECT_EQ(Caption(), "Velmo? + Slow");
    EXPECT_EQ(Address(), server->Url("/slow"));
}

// The address and title shown at completion are those of the document that completed, in the
// order the documents completed, even when the next document completes before this one's title
// could be read. A document that never answers again is not waited for.
struct LeavingCase {
    const char* name;
    const char* path;
    const char* caption; // the leaving page's caption at its completion, or null if unknown
};

class Leaving : public Following, public ::testing::WithParamInterface<LeavingCase> {};

TEST_P(Leaving, EachCompletionNamesItsOwnDocument) {
    const LeavingCase& c = GetParam();
    ShowAndSettle();
    Go(server->Url(c.path));
    ASSERT_TRUE(WaitForCompletions(3, 20));
    EXPECT_EQ(completions[1].address, server->Url(c.path));
    if (c.caption)
        EXPECT_EQ(completions[1].caption, c.caption);
    EXPECT_EQ(completions[2].address, OtherSite("/late"));
    EXPECT_EQ(completions[2].caption, "Velmo? + Arrived");
    EXPECT_EQ(Address(), OtherSite("/late"));
    EXPECT_EQ(Caption(), "Velmo? + Arrived");
}

INSTANTIATE_TEST_SUITE_P(
    Pages, Leaving,
    ::testing::Values(LeavingCase{"BusyForAWhile", "/leaving", "Velmo? + Leaving"},
                      LeavingCase{"BusyForGood", "/leaving-for-good", nullptr}),
    CaseName());

struct CaptionCase {
    const char* name;
    std::string title; // as a script literal, set by the page as it loads
    std::string caption;
};

class Captions : public Following, public ::testing::WithParamInterface<CaptionCase> {};

TEST_P(Captions, ShowTheTitleAsItMaySafelyBeShown) {
    const CaptionCase& c = GetParam();
    std::string path = std::string("/caption-") + c.name;
    server->AddHtml(path, "Before", "<script>document.title = " + c.title + "</script>");
    ShowAndSettle();
    Go(server->Url(path));
    ASSERT_TRUE(WaitForCompletions(2));
    EXPECT_EQ(completions[1].caption, c.caption);
    EXPECT_EQ(Caption(), c.caption);
    // The window answers a key at once, whatever the title was.
    auto start = std::chrono::steady_clock::now();
    input->Key("l", {"Control_L"});
    EXPECT_TRUE(RunUntil([&] { return BoxFocused(); }, 5));
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 2.0);
}

INSTANTIATE_TEST_SUITE_P(
    Titles, Captions,
    ::testing::Values(
        CaptionCase{"Override", "'Safe \\u202egnp.exe'", "Velmo? + Safe gnp.exe"},
        CaptionCase{"Isolates", "'\\u2067abc\\u2069 \\u2066x\\u2068y\\u2069'", "Velmo? + abc xy"},
        CaptionCase{"Controls", "'a\\x01\\x1bb\\x7f\\x85c\\x9fd'", "Velmo? + a b c d"},
        CaptionCase{"OneMegabyte", "'x'.repeat(1 << 20)",
                    "Velmo? + " + std::string(511, 'x') + "\u2026"},
        CaptionCase{"Arabic", "'\\u0645\\u0631\\u062d\\u0628\\u0627 \\u0628\\u0643'",
                    "Velmo? + \u0645\u0631\u062d\u0628\u0627 \u0628\u0643"},
        CaptionCase{"Hebrew", "'\\u05e9\\u05dc\\u05d5\\u05dd \\u05e2\\u05d5\\u05dc\\u05dd'",
                    "Velmo? + \u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd"},
        CaptionCase{"Empty", "''", "Velmo? + "}),
    CaseName());

// The text a script gives when run in the page, or "(none)".
std::string PageText(GtkWidget* view, const char* script) {
    std::string value = "(none)";
    EXPECT_TRUE(EvaluateToText(view, script, value, 15)) << script;
    return value;
}

struct TypedCase {
    const char* name;
    std::string typed;   // "PORT" stands for the test server's port
    std::string offered; // the error page's first link, "" for none
    bool follow;         // the link is followed and loads the page
};

class TypedText : public Following, public ::testing::WithParamInterface<TypedCase> {
  protected:
    static void SetUpTestSuite() {
        Following::SetUpTestSuite();
        server->AddHtml("/path", "The path");
    }

    static std::string WithPort(std::string text) {
        std::string base = server->Url("");
        std::string port = base.substr(base.rfind(':') + 1);
        if (size_t at = text.find("PORT"); at != std::string::npos)
            text.replace(at, 4, port);
        return text;
    }
};

TEST_P(TypedText, ErrorPageOffersTheLikelyAddress) {
    const TypedCase& c = GetParam();
    ShowAndSettle();
    Go(WithPort(c.typed));
    ASSERT_TRUE(WaitForCompletions(2));
    EXPECT_FALSE(completions[1].isSuccess);
    EXPECT_EQ(completions[1].caption, "Velmo? + Problem loading page");
    std::string link = PageText(PageView(), "(document.links[0] || {href: ''}).href");
    std::string offered = WithPort(c.offered);
    // The engine writes an address without a path with its "/".
    EXPECT_TRUE(link == offered || link == offered + "/") << link;
    if (!offered.empty())
        EXPECT_EQ(PageText(PageView(), "document.links[0].textContent"), offered);
    if (!c.follow)
        return;
    double x = std::stod(
        PageText(PageView(),
                 "(r => String(r.left + r.width / 2))(document.links[0].getBoundingClientRect())"));
    double y = std::stod(
        PageText(PageView(),
                 "(r => String(r.top + r.height / 2))(document.links[0].getBoundingClientRect())"));
    input->Click(GTK_WIDGET(form->EdgeBrowser), x, y);
    ASSERT_TRUE(WaitForCompletions(3));
    EXPECT_TRUE(completions[2].isSuccess);
    EXPECT_EQ(completions[2].address, offered);
    EXPECT_EQ(completions[2].caption, "Velmo? + The path");
}

INSTANTIATE_TEST_SUITE_P(Texts, TypedText,
                         ::testing::Values(TypedCase{"LocalhostWithPort", "localhost:PORT",
                                                     "http://localhost:PORT", false},
                                           TypedCase{"IpPortAndPath", "127.0.0.1:PORT/path",
                                                     "http://127.0.0.1:PORT/path", true},
                                           TypedCase{"PublicSuffix", "example.org",
                                                     "https://example.org", false},
                                           TypedCase{"TwoWords", "two words", "", false}),
                         CaseName());

} // namespace

#include "tests/support/Cases.h"
#include "tests/support/PageDialogs.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

// A script run shortly after the page has loaded.
std::string AfterLoad(const std::string& script) {
    return "<script>onload=function(){setTimeout(function(){" + script + "},50)}</script>";
}

class ScriptDialogs : public PageDialogs {
  protected:
    static void SetUpTestSuite() {
        FormFixture::SetUpTestSuite();
        server->AddHtml("/a", "Page A");
        server->AddHtml("/b", "Page B");
        server->AddHtml("/alert", "Alert", AfterLoad("alert('Hello');document.title='answer'"));
        server->AddHtml("/confirm", "Confirm",
                        AfterLoad("document.title='answer '+confirm('Sure?')"));
        server->AddHtml("/prompt", "Prompt",
                        AfterLoad("document.title='answer '+prompt('Name?','default')"));
        // Dialog after dialog, each after telling the server how many came before.
        server->AddHtml("/alerts", "Alerts",
                        AfterLoad("var n=0;(function next(){n++;fetch('/count/'+n);"
                                  "alert('Again '+n);setTimeout(next,50)})()"));
        server->AddHtml("/form", "Form", TypingPage());
        // A few dialogs in a row, then a text box that asks before the page is left.
        server->AddHtml("/alerts-then-form", "Alerts then form",
                        TypingPage("var n=0;onload=function(){setTimeout(function next(){n++;"
                                   "alert('Again '+n);if(n<3)setTimeout(next,50)},50)}"));
        server->AddHtml("/alert-later", "Later",
                        "<script>setTimeout(function(){alert('Hi')},1500)</script>");
        server->AddLate("/slow", "<!DOCTYPE html><title>Slow</title>", 5000);
        // Typing starts a script that never ends.
        server->AddHtml("/stuck-after-typing", "Stuck",
                        TypingPage("t.oninput=function(){setTimeout(function(){"
                                   "fetch('/looping');for(;;){}},1000)}"));
        // The question's own handler never ends.
        server->AddHtml("/stuck-handler", "Stuck",
                        TypingPage("addEventListener('beforeunload',function(){for(;;){}})"));
    }

    void ShowAt(const std::string& path) {
        ShowAndSettle();
        Go(server->Url(path));
        ASSERT_TRUE(WaitForCompletions(2)) << path;
    }

    const Completion& Last() const { return completions.back(); }

    // The largest count the looping page has sent so far.
    int LargestCount() const {
        int largest = 0;
        for (const std::string& path : server->Requests())
            if (path.rfind("/count/", 0) == 0)
                largest = std::max(largest, atoi(path.c_str() + 7));
        return largest;
    }
};

enum class Answer { Escape, Return, TypeAndReturn };

struct AnswerCase {
    const char* name;
    const char* page;
    Answer answer;
    const char* message;
    std::vector<const char*> buttons; // the dialog's buttons
    const char* title;                // the page's title once it has its answer
};

void PrintTo(const AnswerCase& c, std::ostream* out) { *out << c.name; }

class AnswersByKey : public ScriptDialogs, public ::testing::WithParamInterface<AnswerCase> {};

// The dialog takes the keyboard: Escape answers as Cancel, Return as OK.
TEST_P(AnswersByKey, ThePageGetsItsAnswer) {
    const AnswerCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(ShowAt(c.page));
    ASSERT_TRUE(RunUntil([&] { return Dialog() != nullptr; })) << "no dialog was shown";
    GtkWidget* dialog = Dialog();
    for (const char* label : c.buttons)
        EXPECT_NE(DialogButton(label), nullptr) << label;
    for (const char* label : {"OK", "Cancel", "Block Dialogs From This Page"})
        if (std::find_if(c.buttons.begin(), c.buttons.end(),
                         [&](const char* b) { return strcmp(b, label) == 0; }) == c.buttons.end())
            EXPECT_EQ(DialogButton(label), nullptr) << label << " is not offered";
    // It names the site that asks, and says what the page says.
    EXPECT_TRUE(DialogShowsText(server->Url("") + " says"));
    EXPECT_TRUE(DialogShowsText(c.message)) << c.message;
    // The page stays readable around the dialog, which sits centred near the top.
    ASSERT_TRUE(RunUntil([&] { return gtk_widget_get_width(dialog) > 0; }));
    graphene_rect_t bounds, view;
    ASSERT_TRUE(gtk_widget_compute_bounds(dialog, GTK_WIDGET(form->EdgeBrowser), &bounds));
    ASSERT_TRUE(gtk_widget_compute_bounds(PageView(), GTK_WIDGET(form->EdgeBrowser), &view));
    EXPECT_LT(bounds.size.width, view.size.width * 0.8);
    EXPECT_LT(bounds.size.height, view.size.height * 0.5);
    EXPECT_LT(bounds.origin.y, view.size.height * 0.2);
    EXPECT_NEAR(bounds.origin.x + bounds.size.width / 2, view.size.width / 2, 2);

    switch (c.answer) {
    case Answer::Escape:
        input->Key("Escape");
        break;
    case Answer::Return:
        input->Key("Return");
        break;
    case Answer::TypeAndReturn:
        input->Type("velmo");
        input->Key("Return");
        break;
    }
    ASSERT_TRUE(RunUntil([&] { return Dialog() == nullptr; }, 5)) << "the key never answered";
    EXPECT_EQ(PageText("document.title"), c.title);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AnswersByKey,
    ::testing::Values(
        AnswerCase{
            "ConfirmEscape", "/confirm", Answer::Escape, "Sure?", {"Cancel", "OK"}, "answer false"},
        AnswerCase{
            "ConfirmReturn", "/confirm", Answer::Return, "Sure?", {"Cancel", "OK"}, "answer true"},
        AnswerCase{
            "PromptEscape", "/prompt", Answer::Escape, "Name?", {"Cancel", "OK"}, "answer null"},
        AnswerCase{
            "PromptReturn", "/prompt", Answer::Return, "Name?", {"Cancel", "OK"}, "answer default"},
        AnswerCase{"PromptTyped",
                   "/prompt",
                   Answer::TypeAndReturn,
                   "Name?",
                   {"Cancel", "OK"},
                   "answer velmo"},
        AnswerCase{"AlertEscape", "/alert", Answer::Escape, "Hello", {"OK"}, "answer"}),
    CaseName());

// The page shows dialog after dialog; once blocked they are answered at once while its script
// goes on, and the next page's dialogs show again.
TEST_F(ScriptDialogs, ALoopOfDialogsIsBlockedUntilTheNextPage) {
    ASSERT_NO_FATAL_FAILURE(ShowAt("/alerts"));
    ASSERT_TRUE(RunUntil([&] { return Dialog() != nullptr; }));
    EXPECT_EQ(DialogButton("Block Dialogs From This Page"), nullptr) << "not on the first one";
    ASSERT_TRUE(ClickDialogButton("OK"));
    ASSERT_TRUE(ClickDialogButton("Block Dialogs From This Page"));
    int blockedAt = LargestCount();
    EXPECT_GE(blockedAt, 2);
    ASSERT_TRUE(RunUntil([&] { return LargestCount() >= blockedAt + 10; }, 15))
        << "the page's script stopped at " << LargestCount();
    EXPECT_EQ(Dialog(), nullptr);
    EXPECT_EQ(completions.size(), 2u);

    Go(server->Url("/alert"));
    ASSERT_TRUE(WaitForCompletions(3));
    EXPECT_EQ(Last().caption, "Velmo? + Alert");
    ASSERT_TRUE(RunUntil([&] { return Dialog() != nullptr; })) << "the next page's dialog shows";
    EXPECT_EQ(DialogButton("Block Dialogs From This Page"), nullptr);
    ASSERT_TRUE(ClickDialogButton("OK"));
    EXPECT_EQ(PageText("document.title"), "answer");
}

// Blocked dialogs include the question before the page is left: the person is let go.
TEST_F(ScriptDialogs, APageWhoseDialogsAreBlockedAsksNothingBeforeItIsLeft) {
    ASSERT_NO_FATAL_FAILURE(ShowAt("/alerts-then-form"));
    ASSERT_TRUE(ClickDialogButton("OK"));
    ASSERT_TRUE(ClickDialogButton("Block Dialogs From This Page"));
    ASSERT_TRUE(RunUntil([&] { return PageText("n") == "3"; })) << "the third dialog was shown";
    EXPECT_EQ(Dialog(), nullptr);
    ASSERT_NO_FATAL_FAILURE(TypeIntoPage("hello"));
    Go(server->Url("/b"));
    ASSERT_TRUE(WaitForCompletions(3));
    EXPECT_EQ(Last().address, server->Url("/b"));
    EXPECT_EQ(Dialog(), nullptr);
}

// While the next page is on its way the view's address is already the next page's; the dialog
// of the page still shown must not be taken for one of the next site's.
TEST_F(ScriptDialogs, ADialogWhileTheNextPageLoadsNamesThePageThatAsks) {
    ASSERT_NO_FATAL_FAILURE(ShowAt("/alert-later"));
    std::string other = server->Url("/slow");
    other.replace(other.find("127.0.0.1"), 9, "localhost");
    Go(other);
    ASSERT_TRUE(RunUntil([&] { return server->RequestCount("/slow") == 1; }));
    ASSERT_TRUE(RunUntil([&] { return Dialog() != nullptr; })) << "no dialog was shown";
    EXPECT_TRUE(DialogShowsText(server->Url("") + " says"));
    EXPECT_FALSE(DialogShowsText(other.substr(0, other.size() - 5) + " says"));
    ASSERT_TRUE(ClickDialogButton("OK"));
}

enum class Command { Address, BackPicture, ReloadKey };

struct LeaveCase {
    const char* name;
    Command command;
    bool stayByEscape; // Stay answered with Escape rather than its button
};

void PrintTo(const LeaveCase& c, std::ostream* out) { *out << c.name; }

class LeavingATypedPage : public ScriptDialogs, public ::testing::WithParamInterface<LeaveCase> {
  protected:
    // Where the command leads: its address and the page's title.
    std::string Give(Command command) {
        switch (command) {
        case Command::Address:
            Go(server->Url("/b"));
            return server->Url("/b");
        case Command::BackPicture:
            input->Click(GTK_WIDGET(form->imgBack));
            return server->Url("/a");
        case Command::ReloadKey:
            input->Key("F5");
            return server->Url("/form");
        }
        return {};
    }
};

// The person's own command on a page holding the person's typing asks first; Stay keeps the
// page and its text however long the person takes, Leave carries the command out.
TEST_P(LeavingATypedPage, AsksFirstAndStayKeepsThePageAndItsText) {
    const LeaveCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(ShowAt("/a"));
    Go(server->Url("/form"));
    ASSERT_TRUE(WaitForCompletions(3));
    ASSERT_NO_FATAL_FAILURE(TypeIntoPage("hello"));
    int formRequests = server->RequestCount("/form"), bRequests = server->RequestCount("/b");

    std::string address = Give(c.command);
    ASSERT_TRUE(RunUntil([&] { return DialogButton("Stay on Page") != nullptr; }))
        << "the person was not asked";
    EXPECT_NE(DialogButton("Leave Page"), nullptr);
    // Longer than a stuck page is given: the question is the person's, not a stuck page.
    RunFor(4.0);
    ASSERT_NE(DialogButton("Stay on Page"), nullptr) << "the question was answered for the person";
    if (c.stayByEscape) {
        input->Key("Escape");
        ASSERT_TRUE(RunUntil([&] { return Dialog() == nullptr; }));
    } else {
        ASSERT_TRUE(ClickDialogButton("Stay on Page"));
    }
    RunFor(4.0); // nothing may follow: neither the command nor a restart of the page
    EXPECT_EQ(completions.size(), 3u);
    EXPECT_EQ(PageText("location.href"), server->Url("/form"));
    EXPECT_EQ(PageText("t.value"), "hello");
    EXPECT_EQ(server->RequestCount("/b"), bRequests);
    EXPECT_EQ(server->RequestCount("/form"), formRequests);

    Give(c.command);
    ASSERT_TRUE(ClickDialogButton("Leave Page"));
    ASSERT_TRUE(WaitForCompletions(4));
    EXPECT_TRUE(Last().isSuccess);
    EXPECT_EQ(Last().address, address);
    if (c.command == Command::ReloadKey)
        EXPECT_EQ(PageText("t.value"), "") << "the page was loaded again";
}

INSTANTIATE_TEST_SUITE_P(Table, LeavingATypedPage,
                         ::testing::Values(LeaveCase{"Address", Command::Address, false},
                                           LeaveCase{"BackPicture", Command::BackPicture, true},
                                           LeaveCase{"ReloadKey", Command::ReloadKey, false}),
                         CaseName());

// A page that holds its process cannot ask anything: it is left as any stuck page is.
TEST_F(ScriptDialogs, AStuckPageThatWouldAskIsStillLeftWithinAFewSeconds) {
    ASSERT_NO_FATAL_FAILURE(ShowAndSettle());
    for (const char* page : {"/stuck-after-typing", "/stuck-handler"}) {
        SCOPED_TRACE(page);
        size_t before = completions.size();
        Go(server->Url(page));
        ASSERT_TRUE(WaitForCompletions(before + 1));
        int looping = server->RequestCount("/looping");
        ASSERT_NO_FATAL_FAILURE(TypeIntoPage("x"));
        if (strcmp(page, "/stuck-after-typing") == 0)
            ASSERT_TRUE(RunUntil([&] { return server->RequestCount("/looping") > looping; }))
                << "the page never began its endless script";
        gint64 asked = g_get_monotonic_time();
        Go(server->Url("/b"));
        ASSERT_TRUE(WaitForCompletions(before + 2, 10));
        double left = (g_get_monotonic_time() - asked) / 1e6;
        EXPECT_EQ(Last().address, server->Url("/b"));
        EXPECT_EQ(Last().caption, "Velmo? + Page B");
        EXPECT_LT(left, 6.0);
        EXPECT_EQ(Dialog(), nullptr);
        printf("left %s in %.2f s\n", page, left);
    }
}

} // namespace

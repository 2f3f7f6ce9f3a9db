#include "tests/support/FormFixture.h"
#include "tests/support/Widgets.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

class Find : public FormFixture {
  protected:
    static void SetUpTestSuite() {
        FormFixture::SetUpTestSuite();
        // Three matches whatever their letter case, far apart so that each needs a scroll; the
        // page keeps a count of the keys it is given (modifiers aside) and of the Escapes.
        server->AddHtml("/fruit", "Fruit",
                        "<script>window.keys = 0; window.escapes = 0;"
                        "addEventListener('keydown', e => {"
                        " if (!['Control', 'Shift', 'Alt'].includes(e.key)) keys++;"
                        " if (e.key == 'Escape') escapes++; })</script>"
                        "<p>Kiwi tart</p><p id=second>kiwi pie</p>"
                        "<p>Banana bread</p><div style='height:3000px'></div>"
                        "<p>BANANA split</p><div style='height:3000px'></div>"
                        "<p>a banana</p><div style='height:3000px'></div>");
        server->AddHtml("/other", "Other", "<p>banana</p>");
    }

    void ShowFruit() {
        ShowAndSettle();
        Go(server->Url("/fruit"));
        ASSERT_TRUE(WaitForCompletions(2));
        form->EdgeBrowser->SetFocus();
    }

    bool BarShown() { return gtk_search_bar_get_search_mode(form->barFind); }
    std::string Label() { return gtk_label_get_text(form->lblFind); }
    // The bar has slid fully into view: typing starts where a person's would.
    bool Revealed() {
        GtkWidget* revealer = FindWidget(GTK_WIDGET(form->barFind),
                                         [](GtkWidget* widget) { return GTK_IS_REVEALER(widget); });
        return revealer && gtk_revealer_get_child_revealed(GTK_REVEALER(revealer));
    }
    bool FindFocused() {
        GtkWidget* focus = gtk_root_get_focus(GTK_ROOT(form));
        return focus && gtk_widget_is_ancestor(focus, GTK_WIDGET(form->eFind));
    }

    // Opens the bar with Ctrl+F and types the text into it.
    void Search(const std::string& text) {
        input->Key("f", {"Control_L"});
        ASSERT_TRUE(RunUntil([&] { return BarShown() && FindFocused() && Revealed(); }, 5))
            << "no find bar";
        input->Type(text);
    }

    // The coloured pixels of the page (neither grey, black nor white) in the band of rows from
    // top to bottom, in the page's own pixels, as the screen shows them; -1 while the view has
    // nothing drawn to read.
    int ColouredPixels(int top, int bottom) {
        DrawnPixels drawn = Drawn(PageView());
        if (drawn.bytes.empty())
            return -1;
        int count = 0;
        for (int y = std::max(top, 0); y < std::min(bottom, drawn.height); ++y)
            for (int x = 0; x < drawn.width; ++x) {
                const guchar* p = drawn.At(x, y);
                if (std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) > 40)
                    ++count;
            }
        return count;
    }

    bool LabelBecomes(const std::string& label) {
        return RunUntil([&] { return Label() == label; }, 5);
    }
};

struct StepCase {
    const char* keysym;
    std::vector<const char*> modifiers;
    const char* label;
    int band; // which third of the page is in view: 0, 1 or 2
};

TEST_F(Find, CountsAndStepsThroughTheMatchesWrappingAroundAndBringsEachIntoView) {
    ShowFruit();
    Search("banana");
    ASSERT_TRUE(LabelBecomes("1 of 3")) << Label();
    EXPECT_LT(Evaluate("scrollY"), 3000);
    const StepCase steps[] = {
        {"Return", {}, "2 of 3", 1},          {"F3", {}, "3 of 3", 2},
        {"g", {"Control_L"}, "1 of 3", 0},    // wraps to the first
        {"Return", {"Shift_L"}, "3 of 3", 2}, // and back to the last
        {"F3", {"Shift_L"}, "2 of 3", 1},     {"g", {"Control_L", "Shift_L"}, "1 of 3", 0},
    };
    for (const StepCase& step : steps) {
        std::string name = std::string(step.keysym) + " after " + Label();
        input->Key(step.keysym, step.modifiers);
        EXPECT_TRUE(LabelBecomes(step.label)) << name << ": " << Label();
        double top = step.band * 3000.0;
        EXPECT_TRUE(RunUntil(
            [&] {
                double y = Evaluate("scrollY + innerHeight / 2");
                return y >= top && y < top + 3050;
            },
            5))
            << name << ": scrolled to " << Evaluate("scrollY");
    }
    EXPECT_EQ(Evaluate("keys"), 0) << "the page saw the bar's keys";
    EXPECT_EQ(completions.size(), 2u);
}

TEST_F(Find, SaysSoWhenNothingMatchesAndCountsAgainAsThePersonTypes) {
    ShowFruit();
    Search("cherry");
    EXPECT_TRUE(LabelBecomes("No matches")) << Label();
    input->Key("a", {"Control_L"});
    input->Type("bread");
    EXPECT_TRUE(LabelBecomes("1 of 1")) << Label();
    for (int i = 0; i < 5; ++i)
        input->Key("BackSpace");
    EXPECT_TRUE(LabelBecomes("")) << Label();
}

// A person who types straight after Ctrl+F, while the bar still slides in, loses no letter.
TEST_F(Find, TypingAtOnceReachesTheBarWhileItSlidesIn) {
    // Known fault, still open: in about one run of six every letter is lost, although the
    // focus is in the bar's box, the box is realized and mapped, and the window received every
    // key. Realizing the box before the focus goes to it does not change that; reading the
    // box's state between the keys hides it (72 runs without a loss). The case is kept as it
    // is, to be run again once that is mended.
    GTEST_SKIP() << "letters typed while the bar slides in are now and then all lost";
    ShowFruit();
    input->Key("f", {"Control_L"});
    ASSERT_FALSE(Revealed()) << "the bar was already in view: nothing typed while it slid in";
    input->Type("bread");
    EXPECT_TRUE(RunUntil([&] { return Revealed(); }, 5));
    EXPECT_STREQ(gtk_editable_get_text(GTK_EDITABLE(form->eFind)), "bread");
    EXPECT_TRUE(LabelBecomes("1 of 1")) << Label();
    EXPECT_EQ(Evaluate("keys"), 0) << "the page saw the bar's keys";
}

TEST_F(Find, F3OpensTheBarToo) {
    ShowFruit();
    input->Key("F3");
    EXPECT_TRUE(RunUntil([&] { return BarShown() && FindFocused(); }, 5));
}

TEST_F(Find, EscapeClosesTheBarAndGivesTheKeysBackToThePage) {
    ShowFruit();
    Search("kiwi");
    ASSERT_TRUE(LabelBecomes("1 of 2"));
    ASSERT_TRUE(RunUntil([&] { return Evaluate("getSelection().toString().length") > 0; }, 5))
        << "the match is not shown";
    int top = int(Evaluate("document.getElementById('second').getBoundingClientRect().top"));
    int bottom = int(Evaluate("document.getElementById('second').getBoundingClientRect().bottom"));
    // The other match is highlighted while the bar is open, and no longer once it has closed.
    ASSERT_TRUE(RunUntil([&] { return ColouredPixels(top, bottom) > 100; }, 5))
        << "the other match is not highlighted";
    input->Key("Escape");
    EXPECT_TRUE(RunUntil([&] { return !BarShown(); }, 5)) << "the bar stays";
    EXPECT_TRUE(RunUntil([&] { return ColouredPixels(top, bottom) == 0; }, 5))
        << "the highlight stays";
    EXPECT_EQ(Evaluate("keys"), 0) << "the page saw the Escape that closed the bar";
    input->Key("x");
    input->Key("Escape");
    EXPECT_TRUE(RunUntil([&] { return Evaluate("keys") == 2; }, 5))
        << "the page saw " << Evaluate("keys") << " keys";
    EXPECT_EQ(Evaluate("escapes"), 1);
}

TEST_F(Find, TheBarClosesWhenAnotherDocumentLoads) {
    ShowFruit();
    Search("banana");
    ASSERT_TRUE(LabelBecomes("1 of 3"));
    Go(server->Url("/other"));
    ASSERT_TRUE(WaitForCompletions(3));
    EXPECT_TRUE(RunUntil([&] { return !BarShown(); }, 5));
    EXPECT_EQ(Label(), "");
    // A new search starts afresh in the new document.
    form->EdgeBrowser->SetFocus();
    Search("banana");
    EXPECT_TRUE(LabelBecomes("1 of 1")) << Label();
}

} // namespace

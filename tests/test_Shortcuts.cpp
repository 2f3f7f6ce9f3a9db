/*
 * Drives the main window's keyboard shortcuts, mouse side buttons and Ctrl with the wheel through
 * simulated input, and checks what each does to navigation, the address box and the zoom slider.
 * Shortcuts registers three pages, one of which answers only after three seconds, and
 * ShowWithHistory loads /b then /c so that Back and Forward have somewhere to go. EachShortcut
 * runs every table entry once with the focus in the page and once in the address box. Each effect
 * has its own Expect helper that presses the key and checks the outcome, mostly by counting
 * completions.
 */
#include "platform/SysUtils.h"
#include "tests/support/FormFixture.h"

#include <string>
#include <vector>

namespace {

class Shortcuts : public FormFixture {
  protected:
    static void SetUpTestSuite() {
        FormFixture::SetUpTestSuite();
        server->AddHtml("/b", "Page B", "<p>Page B</p>");
        server->AddHtml("/c", "Page C", "<p>Page C</p>");
        // /slow answers only after 3000 ms, so ExpectStop has a load still in flight when Escape
        // is pressed.
        server->AddLate("/slow", "<!DOCTYPE html><title>Slow</title><p>At last</p>", 3000);
    }

    // Back at /b, forward to /c: the window's history holds both.
    void ShowWithHistory() {
        ShowAndSettle();
        Go(server->Url("/b"));
        // Completion counts are cumulative: the start page from ShowAndSettle is the first, so /b
        // makes two and /c three.
        ASSERT_TRUE(WaitForCompletions(2));
        Go(server->Url("/c"));
        ASSERT_TRUE(WaitForCompletions(3));
    }

    // Puts the keyboard focus where a person would: a click into the page, or a click into the
    // address box with the cursor left at its end.
    void FocusIn(bool page) {
        if (page) {
            input->Click(GTK_WIDGET(form->EdgeBrowser), 200, 200);
            // Focus is polled until it lands on EdgeBrowser or any widget inside it, so focus on
            // an inner child of the browser also counts.
            ASSERT_TRUE(RunUntil([&] {
                GtkWidget* focus = gtk_root_get_focus(GTK_ROOT(form));
                return focus && gtk_widget_is_ancestor(focus, GTK_WIDGET(form->EdgeBrowser));
            }));
        } else {
            input->Click(GTK_WIDGET(form->eAdresse));
            // Position -1 puts the cursor at the end of the text and drops any selection the click
            // made, so AddressSelectedWholly starts out false.
            gtk_editable_set_position(GTK_EDITABLE(form->eAdresse), -1);
            // Focus may rest on a text widget inside the entry rather than on the entry itself, so
            // either is accepted.
            ASSERT_TRUE(gtk_widget_has_focus(GTK_WIDGET(form->eAdresse)) ||
                        gtk_widget_is_ancestor(gtk_root_get_focus(GTK_ROOT(form)),
                                               GTK_WIDGET(form->eAdresse)));
        }
    }

    bool AddressSelectedWholly() {
        int start = 0, end = 0;
        GtkWidget* focus = gtk_root_get_focus(GTK_ROOT(form));
        // Returns true only when focus is in the address box and its selection runs from 0 to the
        // length of Address(). With no selection, gtk_editable_get_selection_bounds returns false,
        // so an empty box never counts as wholly selected.
        bool focused = focus && (focus == GTK_WIDGET(form->eAdresse) ||
                                 gtk_widget_is_ancestor(focus, GTK_WIDGET(form->eAdresse)));
        return focused &&
               gtk_editable_get_selection_bounds(GTK_EDITABLE(form->eAdresse), &start, &end) &&
               start == 0 && end == int(Address().size());
    }

    std::string Label() const { return gtk_label_get_text(form->lblZoom); }
};

// What a shortcut is for, told by its effect.
enum class Effect { FocusAddress, Reload, ReloadPastCache, Back, Forward, Stop, In, Out, Reset };

struct ShortcutCase {
    const char* name;
    const char* keysym;
    std::vector<const char*> modifiers;
    Effect effect;
};

struct Focused {
    ShortcutCase shortcut;
    bool inPage;
};

class EachShortcut : public Shortcuts, public ::testing::WithParamInterface<Focused> {
  protected:
    // The keysym and modifier names go to the input driver exactly as the table spells them.
    void Press() { input->Key(GetParam().shortcut.keysym, GetParam().shortcut.modifiers); }

    const Completion& Last() const { return completions.back(); }

    void ExpectFocusedAddress() {
        // Asserting that the text is not already selected means a pass shows that the shortcut did
        // the selecting.
        ASSERT_FALSE(AddressSelectedWholly());
        Press();
        EXPECT_TRUE(AddressSelectedWholly());
    }

    // A reload of /c must add exactly one completion and one request. cacheControl is the
    // Cache-Control header the server last saw for /c: empty for a plain reload, no-cache for a
    // reload past the cache.
    void ExpectReload(const char* cacheControl) {
        size_t before = completions.size();
        int requests = server->RequestCount("/c");
        Press();
        ASSERT_TRUE(WaitForCompletions(before + 1));
        EXPECT_EQ(server->RequestCount("/c"), requests + 1);
        EXPECT_EQ(Last().caption, "Velmo? + Page C");
        EXPECT_EQ(server->LastCacheControl("/c"), cacheControl);
    }

    void ExpectNavigation(const char* path, const char* caption) {
        size_t before = completions.size();
        Press();
        ASSERT_TRUE(WaitForCompletions(before + 1));
        EXPECT_EQ(Last().address, server->Url(path));
        EXPECT_EQ(Last().caption, caption);
    }

    void ExpectStop() {
        // This load goes through the browser directly, and the wait holds until the server has the
        // request, so the key lands while the response is still held back.
        form->EdgeBrowser->Navigate(server->Url("/slow"));
        ASSERT_TRUE(RunUntil([&] { return server->RequestCount("/slow") == 1; }));
        Press();
        // The page answers after three seconds; stopped, it never shows.
        RunFor(4.0);
        EXPECT_NE(Caption(), "Velmo? + Slow");
        EXPECT_EQ(Evaluate("document.body.textContent.indexOf('Page C')"), 0);
        // The box names the page that is shown, not the one that was stopped.
        EXPECT_EQ(Address(), server->Url("/c"));
    }

    void ExpectZoom(int position) {
        Press();
        // The slider counts tenths of full size: 11 shows "110 %" and expects the page laid out at
        // 1.1 times its width.
        EXPECT_EQ(Position(form->tbZoom), position);
        EXPECT_EQ(Label(), IntToStr(position * 10) + " %");
        ExpectPageWidth(position / 10.0, GetParam().shortcut.name);
    }
};

TEST_P(EachShortcut, WorksWithTheFocusInThePageOrInTheAddressBox) {
    ShowWithHistory();
    Effect effect = GetParam().shortcut.effect;
    // Forward needs a page ahead of the current one, so one Back click first takes the view from
    // /c to /b.
    if (effect == Effect::Forward) {
        size_t before = completions.size();
        input->Click(GTK_WIDGET(form->imgBack));
        ASSERT_TRUE(WaitForCompletions(before + 1));
    }
    if (effect == Effect::Reset)
        gtk_range_set_value(GTK_RANGE(form->tbZoom), 15);
    FocusIn(GetParam().inPage);
    switch (effect) {
    case Effect::FocusAddress:
        return ExpectFocusedAddress();
    case Effect::Reload:
        return ExpectReload("");
    case Effect::ReloadPastCache:
        return ExpectReload("no-cache");
    case Effect::Back:
        return ExpectNavigation("/b", "Velmo? + Page B");
    case Effect::Forward:
        return ExpectNavigation("/c", "Velmo? + Page C");
    case Effect::Stop:
        return ExpectStop();
    case Effect::In:
        return ExpectZoom(11);
    case Effect::Out:
        return ExpectZoom(9);
    case Effect::Reset:
        return ExpectZoom(10);
    }
}

// Each entry gives a keysym, the modifier keys held with it and the expected effect. Several
// entries share an effect so that each spelling is covered, such as plus typed as Shift with
// equal, plain equal, and the keypad plus.
const ShortcutCase shortcuts[] = {
    {"CtrlL", "l", {"Control_L"}, Effect::FocusAddress},
    {"F6", "F6", {}, Effect::FocusAddress},
    {"AltD", "d", {"Alt_L"}, Effect::FocusAddress},
    {"F5", "F5", {}, Effect::Reload},
    {"CtrlR", "r", {"Control_L"}, Effect::Reload},
    {"ShiftF5", "F5", {"Shift_L"}, Effect::ReloadPastCache},
    {"CtrlShiftR", "r", {"Control_L", "Shift_L"}, Effect::ReloadPastCache},
    {"AltLeft", "Left", {"Alt_L"}, Effect::Back},
    {"AltRight", "Right", {"Alt_L"}, Effect::Forward},
    {"Escape", "Escape", {}, Effect::Stop},
    {"CtrlPlus", "equal", {"Control_L", "Shift_L"}, Effect::In},
    {"CtrlEqual", "equal", {"Control_L"}, Effect::In},
    {"CtrlKeypadPlus", "KP_Add", {"Control_L"}, Effect::In},
    {"CtrlMinus", "minus", {"Control_L"}, Effect::Out},
    {"CtrlKeypadMinus", "KP_Subtract", {"Control_L"}, Effect::Out},
    {"Ctrl0", "0", {"Control_L"}, Effect::Reset},
};

// Pairs each of the 16 shortcuts with both focus places, which gives 32 cases.
std::vector<Focused> EveryFocus() {
    std::vector<Focused> cases;
    for (const ShortcutCase& shortcut : shortcuts)
        for (bool inPage : {true, false})
            cases.push_back({shortcut, inPage});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Keys, EachShortcut, ::testing::ValuesIn(EveryFocus()),
                         [](const auto& info) {
                             // A test's name joins the shortcut's name with the focus place, for
                             // example CtrlL_InAddressBox.
                             return std::string(info.param.shortcut.name) +
                                    (info.param.inPage ? "_InPage" : "_InAddressBox");
                         });

// Home, End, Left and Ctrl+A must keep their editing meaning in the box. Starting from "bc": Home
// then a gives "abc", End then d gives "abcd", and Left then x gives "abcxd".
TEST_F(Shortcuts, TheAddressBoxKeepsItsOwnEditingKeys) {
    ShowWithHistory();
    FocusIn(false);
    gtk_editable_set_text(GTK_EDITABLE(form->eAdresse), "bc");
    gtk_editable_set_position(GTK_EDITABLE(form->eAdresse), -1);
    input->Key("Home");
    input->Type("a");
    input->Key("End");
    input->Type("d");
    input->Key("Left");
    input->Type("x");
    EXPECT_EQ(Address(), "abcxd");
    // Ctrl+A selects all of the text, so the typed address replaces it. Return then makes the
    // fourth completion, after the three from ShowWithHistory.
    input->Key("a", {"Control_L"});
    input->Type(server->Url("/b")); // replaces the whole text
    input->Key("Return");
    ASSERT_TRUE(WaitForCompletions(4));
    EXPECT_EQ(completions.back().caption, "Velmo? + Page B");
}

// Buttons 8 and 9 are the mouse side buttons. The steps alternate between them so each step always
// has a page to go to, and they are pressed over the page, the bar and the box.
TEST_F(Shortcuts, MouseSideButtonsGoBackAndForwardOverPageAndBar) {
    ShowWithHistory();
    struct Step {
        GtkWidget* over;
        int button;
        const char* caption;
    } steps[] = {
        {GTK_WIDGET(form->EdgeBrowser), 8, "Velmo? + Page B"},
        {GTK_WIDGET(form->EdgeBrowser), 9, "Velmo? + Page C"},
        {GTK_WIDGET(form->pnlBarreAdresse), 8, "Velmo? + Page B"},
        {GTK_WIDGET(form->eAdresse), 9, "Velmo? + Page C"},
    };
    for (const Step& step : steps) {
        size_t before = completions.size();
        input->MoveTo(step.over);
        input->Button(step.button);
        ASSERT_TRUE(WaitForCompletions(before + 1)) << step.caption;
        EXPECT_EQ(completions.back().caption, step.caption);
        // Waiting another half second shows that one press did not navigate twice.
        RunFor(0.5);
        EXPECT_EQ(completions.size(), before + 1) << "one button, one step";
    }
}

TEST_F(Shortcuts, CtrlWheelMovesTheSliderOneStepAndThePlainWheelDoesNot) {
    // The 5000-pixel-high page can scroll in both directions, so a plain wheel turn shows up as a
    // change in scrollY.
    server->AddHtml("/long", "Long", "<div style='height:5000px'>long</div>");
    ShowAndSettle();
    Go(server->Url("/long"));
    ASSERT_TRUE(WaitForCompletions(2));
    input->MoveTo(GTK_WIDGET(form->EdgeBrowser));
    // The plain wheel scrolls the long page instead, which shows that it arrived.
    struct Turn {
        int button;
        std::vector<const char*> modifiers;
        int position;
        int scroll; // the way the page scrolls: 1 down, -1 up, 0 not looked at
    } turns[] = {
        {4, {"Control_L"}, 11, 0}, {4, {"Control_L"}, 12, 0},
        {5, {"Control_L"}, 11, 0}, {5, {}, 11, 1},
        {4, {}, 11, -1},
    };
    // Buttons 4 and 5 are the wheel turned up and down. Traced: two Ctrl+up turns take the slider
    // from 10 to 11 to 12, Ctrl+down brings it back to 11, then a plain down and a plain up only
    // scroll the page.
    for (const Turn& turn : turns) {
        // scrollY is read before each turn. A plain turn passes when the change times the scroll
        // field is positive, meaning the page moved the expected way.
        double scrolled = Evaluate("scrollY");
        input->Button(turn.button, turn.modifiers);
        if (turn.scroll)
            EXPECT_TRUE(
                RunUntil([&] { return (Evaluate("scrollY") - scrolled) * turn.scroll > 0; }, 5))
                << "the wheel never reached the page";
        else
            EXPECT_TRUE(RunUntil([&] { return Position(form->tbZoom) == turn.position; }, 5));
        EXPECT_EQ(Position(form->tbZoom), turn.position);
        EXPECT_EQ(gtk_label_get_text(form->lblZoom), IntToStr(turn.position * 10) + " %");
    }
    // The slider is left at 11, so the page should be 1.1 times its normal width.
    ExpectPageWidth(1.1, "after the wheel");
    // Over the bar the wheel zooms the same.
    input->MoveTo(GTK_WIDGET(form->eAdresse));
    // One Ctrl+down from 11, this time over the address box, must bring the slider to 10.
    input->Button(5, {"Control_L"});
    EXPECT_TRUE(RunUntil([&] { return Position(form->tbZoom) == 10; }, 5));
}

} // namespace

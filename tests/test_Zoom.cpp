/*
 * Checks that the zoom slider drives both its percentage label and the web view's zoom. Each whole
 * position p shows "p*10 %" and sets zoom p/10, held at TEdgeBrowser::MinZoomFactor for the lowest
 * positions. The fixture records every position the slider reports as a change, so tests can prove
 * that unchanged positions report nothing and that a drag reports each new one. ShowPage has to
 * run before the engine's zoom is read.
 */
#include "platform/SysUtils.h"
#include "tests/support/FormFixture.h"

#include <webkit/webkit.h>

#include <cmath>
#include <vector>

namespace {

class Zoom : public FormFixture {
  protected:
    static void SetUpTestSuite() {
        FormFixture::SetUpTestSuite();
        server->AddHtml("/page", "Zoomed", "<p>Some text to zoom.</p>");
    }

    void SetUp() override {
        FormFixture::SetUp();
        // Appends each reported position in order; tests compare consecutive entries or clear the
        // list first.
        g_signal_connect_after(form->tbZoom, "change", G_CALLBACK(+[](TTrackBar* bar, Zoom* self) {
                                   self->reported.push_back(Position(bar));
                               }),
                               this);
    }

    void ShowPage() {
        ShowAndSettle();
        Go(server->Url("/page"));
        // Two completions: the start page the form opens when shown, then this page.
        ASSERT_TRUE(WaitForCompletions(2));
    }

    std::string Label() const { return gtk_label_get_text(form->lblZoom); }

    WebKitWebView* View() const { return WEBKIT_WEB_VIEW(PageView()); }

    double EngineZoom() const { return webkit_web_view_get_zoom_level(View()); }

    void MoveSlider(int position) { gtk_range_set_value(GTK_RANGE(form->tbZoom), position); }

    std::vector<int> reported;
};

// Positions visited in this order.
TEST_F(Zoom, SliderPositionsSetLabelAndPageZoom) {
    ShowPage();
    EXPECT_EQ(Label(), "100 %");
    EXPECT_DOUBLE_EQ(EngineZoom(), 1.0);

    // Position 25 expects "250 %" and zoom 2.5; at 0, 1 and 2 the label still follows the position
    // while the zoom stays at the minimum. The order matters, since each step starts from the
    // last.
    struct Step {
        int position;
        const char* label;
        double zoom;
    } steps[] = {
        {25, "250 %", 2.5},
        {30, "300 %", 3.0},
        {11, "110 %", 1.1},
        {3, "30 %", 0.3},
        {1, "10 %", TEdgeBrowser::MinZoomFactor}, // raised to the smallest readable zoom
        {2, "20 %", TEdgeBrowser::MinZoomFactor},
        {30, "300 %", 3.0},
        {0, "0 %", TEdgeBrowser::MinZoomFactor}, // the smallest zoom, as 10 % and 20 % give
        {10, "100 %", 1.0},
    };
    // Each step also checks the page's laid-out width and that a held-at-minimum zoom still
    // reports no error.
    for (const Step& step : steps) {
        MoveSlider(step.position);
        EXPECT_EQ(Label(), step.label);
        EXPECT_DOUBLE_EQ(EngineZoom(), step.zoom) << step.label;
        ExpectPageWidth(step.zoom, step.label);
        EXPECT_EQ(form->EdgeBrowser->LastErrorCode(), brOk) << step.label;
    }
}

TEST_F(Zoom, ArrowKeysStepByOneAndPageKeysByTwo) {
    ShowPage();
    gtk_widget_grab_focus(GTK_WIDGET(form->tbZoom));
    ASSERT_TRUE(gtk_widget_has_focus(GTK_WIDGET(form->tbZoom)));

    // From the starting 10, arrows move one place and page keys two; End and Home jump to 30 and
    // 0.
    struct Press {
        const char* keysym;
        int position;
    } presses[] = {
        {"Right", 11},   {"Up", 12},        {"Left", 11}, {"Down", 10},
        {"Page_Up", 12}, {"Page_Down", 10}, {"End", 30},  {"Home", 0},
    };
    for (const Press& press : presses) {
        input->Key(press.keysym);
        EXPECT_EQ(Position(form->tbZoom), press.position) << press.keysym;
        EXPECT_EQ(Label(), IntToStr(press.position * 10) + " %") << press.keysym;
    }
}

TEST_F(Zoom, DraggingZoomsAtEveryNewPositionBeforeTheRelease) {
    ShowPage();
    GtkWidget* slider = GTK_WIDGET(form->tbZoom);
    // The thumb at position 10 of 30; the trough spans the slider's width less the thumb.
    double width = gtk_widget_get_width(slider);
    double y = gtk_widget_get_height(slider) / 2.0;
    // Keeps 6 pixels at each end: on a 312-pixel slider, position 10 lies at 6 + 300*10/30 = 106.
    auto xAt = [&](double position) { return 6 + (width - 12) * position / 30; };
    input->MoveTo(slider, xAt(10), y);
    input->Press(1);
    // Forty quarter steps carry the pointer from position 10 to 20; the state is read before the
    // release to show the zoom follows the drag itself.
    for (int step = 1; step <= 40; ++step)
        input->MoveTo(slider, xAt(10 + step * 0.25), y);
    int positionWhileHeld = Position(form->tbZoom);
    std::string labelWhileHeld = Label();
    double zoomWhileHeld = EngineZoom();
    input->Release(1);

    EXPECT_GE(positionWhileHeld, 18);
    EXPECT_EQ(labelWhileHeld, IntToStr(positionWhileHeld * 10) + " %");
    EXPECT_DOUBLE_EQ(zoomWhileHeld, positionWhileHeld / 10.0);
    // Each report is a new position, and the thumb passed through several of them.
    ASSERT_GE(reported.size(), 4u);
    for (size_t i = 1; i < reported.size(); ++i)
        EXPECT_NE(reported[i], reported[i - 1]);
}

TEST_F(Zoom, ReportsOfAnUnchangedPositionChangeNothing) {
    ShowPage();
    MoveSlider(12);
    reported.clear();
    gtk_range_set_value(GTK_RANGE(form->tbZoom), 12.2); // the same whole position
    gtk_range_set_value(GTK_RANGE(form->tbZoom), 12);
    // 12.2 keeps the whole position 12, so nothing is reported and the label is unchanged.
    EXPECT_TRUE(reported.empty());
    EXPECT_EQ(Label(), "120 %");
}

TEST_F(Zoom, MovingTheSliderBeforeTheEngineExistsChangesOnlyTheLabel) {
    EXPECT_EQ(Label(), "100 %") << "no change is reported at start-up";
    EXPECT_TRUE(reported.empty());
    // With no engine yet, only the label can follow; the browser stays NotCreated.
    MoveSlider(20);
    EXPECT_EQ(Label(), "200 %");
    EXPECT_EQ(form->EdgeBrowser->State(), TBrowserState::NotCreated);

    ShowPage();
    EXPECT_DOUBLE_EQ(EngineZoom(), 1.0) << "the first page shows at the engine's default zoom";
    ExpectPageWidth(1.0, "first page");
    MoveSlider(21);
    EXPECT_DOUBLE_EQ(EngineZoom(), 2.1);
}

TEST_F(Zoom, ZoomChangedByOtherMeansIsNotReflectedAndTheNextMoveOverridesIt) {
    ShowPage();
    // Zoom set directly on the web view does not flow back; RunFor leaves time for any signal that
    // would move the slider.
    webkit_web_view_set_zoom_level(View(), 1.7);
    RunFor(0.2);
    EXPECT_EQ(Position(form->tbZoom), 10);
    EXPECT_EQ(Label(), "100 %");
    EXPECT_TRUE(reported.empty());

    MoveSlider(13);
    EXPECT_DOUBLE_EQ(EngineZoom(), 1.3);
    ExpectPageWidth(1.3, "after the move");
}

TEST_F(Zoom, ZoomSurvivesNavigation) {
    ShowPage();
    MoveSlider(15);
    // The query gives a new address, so a third completion arrives, after which the zoom must
    // still be 1.5.
    Go(server->Url("/page?again"));
    ASSERT_TRUE(WaitForCompletions(3));
    EXPECT_DOUBLE_EQ(EngineZoom(), 1.5);
    ExpectPageWidth(1.5, "next page");
}

} // namespace

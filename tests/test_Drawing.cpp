#include "tests/support/FormFixture.h"
#include "tests/support/Widgets.h"

#include <algorithm>

namespace {

// A page must show and follow the wheel before and after something on it needs compositing
// (an animation): the engine may draw the two ways differently.
class Drawing : public FormFixture {
  protected:
    // The share of the view's drawn pixels (in its top-left 300 x 300) that are mostly this
    // colour: 2 red, 1 green, 0 blue.
    double Share(int channel) {
        DrawnPixels drawn = Drawn(PageView());
        int side = std::min({300, drawn.width, drawn.height}), count = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const guchar* p = drawn.At(x, y);
                count += p[channel] > 150 && p[(channel + 1) % 3] < 80 && p[(channel + 2) % 3] < 80;
            }
        return side ? double(count) / (side * side) : 0;
    }

    // Turns the wheel down once over the page and waits for the page to move.
    void ExpectTheWheelScrolls(const char* step) {
        double scrolled = Evaluate("scrollY");
        input->MoveTo(PageView());
        input->Button(5);
        EXPECT_TRUE(RunUntil([&] { return Evaluate("scrollY") > scrolled; }, 5))
            << "the wheel did not scroll the page " << step;
    }
};

TEST_F(Drawing, APageShowsAndScrollsBeforeAndAfterItNeedsCompositing) {
    // A long red page; later a green square, fixed at the top left, starts turning.
    server->AddHtml("/red", "Red",
                    "<style>body { margin: 0; background: #d00000; }"
                    "#square { position: fixed; left: 0; top: 0; width: 200px; height: 200px;"
                    " background: #00c000; animation: turn 20s linear infinite; }"
                    "@keyframes turn { to { transform: rotate(360deg); } }</style>"
                    "<div style='height: 5000px'></div>");
    ShowAndSettle();
    Go(server->Url("/red"));
    ASSERT_TRUE(WaitForCompletions(2));
    EXPECT_TRUE(RunUntil([&] { return Share(2) > 0.95; }, 5)) << "the page is not shown";
    ExpectTheWheelScrolls("before the square");

    Evaluate("document.body.insertAdjacentHTML('beforeend', '<div id=square></div>'), 1");
    EXPECT_TRUE(RunUntil([&] { return Share(1) > 0.3; }, 5)) << "the turning square is not shown";
    EXPECT_GT(Share(2), 0.3) << "the page around the square is not shown";
    ExpectTheWheelScrolls("with the square turning");
}

} // namespace

#include "tests/support/Cases.h"
#include "tests/support/MainLoop.h"
#include "tests/support/Program.h"
#include "tests/support/TestServer.h"
#include "tests/support/XInput.h"

#include <ostream>
#include <string>

namespace {

// A dialog a page opens goes with the window: closing the window, as the frame's button does,
// ends the program while the dialog is still open.
struct PageDialog {
    const char* name;
    const char* script; // run once the page has loaded
    const char* title;  // of the dialog
};

void PrintTo(const PageDialog& c, std::ostream* out) { *out << c.name; }

class PageDialogs : public Program, public ::testing::WithParamInterface<PageDialog> {};

TEST_P(PageDialogs, ClosingTheWindowWithThePagesDialogOpenEndsTheProgram) {
    TestServer server;
    server.AddHtml("/ask", "Ask",
                   std::string("<script>onload=function(){") + GetParam().script + "}</script>");
    Start();
    bool* ended = Watch(process); // leaks on failure only
    Window window = 0;
    ASSERT_TRUE(RunUntil([&] { return (window = FindWindow("Velmo?")) != 0; }, 30));
    ASSERT_TRUE(RunUntil([&] { return TitleOf(window) == "Velmo? + Problem loading page"; }, 30));
    XInput input;
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    input.Click(window, 250, 3 + 16); // the address box, where the window's layout puts it
    input.Key("a", {"Control_L"});
    input.Type(server.Url("/ask"));
    input.Key("Return");
    Window dialog = 0;
    ASSERT_TRUE(RunUntil([&] { return (dialog = FindWindow(GetParam().title, window)) != 0; }, 30))
        << "the page's dialog never showed";
    ASSERT_TRUE(RunUntil([&] { return Painted(dialog); }, 15));

    Close(window);

    ASSERT_TRUE(RunUntil([&] { return *ended; }, 15)) << "the process outlived its window";
    EXPECT_TRUE(g_subprocess_get_if_exited(process));
    EXPECT_EQ(g_subprocess_get_exit_status(process), 0);
    delete ended;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PageDialogs,
    ::testing::Values(
        PageDialog{"Print", "print()", "Print"},
        PageDialog{"Location", "navigator.geolocation.getCurrentPosition(function(){})", "Velmo?"}),
    CaseName());

} // namespace

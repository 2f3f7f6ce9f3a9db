#include "tests/support/MainLoop.h"
#include "tests/support/Program.h"
#include "tests/support/TestServer.h"
#include "tests/support/XInput.h"

#include <string>

namespace {

// The print dialog a page opens goes with the window: closing the window, as the frame's button
// does, ends the program while the dialog is still open.
TEST_F(Program, ClosingTheWindowWithAPagesPrintDialogOpenEndsTheProgram) {
    TestServer server;
    server.AddHtml("/print", "Print", "<script>onload=function(){print()}</script>");
    Start();
    bool* ended = Watch(process); // leaks on failure only
    Window window = 0;
    ASSERT_TRUE(RunUntil([&] { return (window = FindWindow("Velmo?")) != 0; }, 30));
    ASSERT_TRUE(RunUntil([&] { return TitleOf(window) == "Velmo? + Problem loading page"; }, 30));
    XInput input;
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    input.Click(window, 250, 3 + 16); // the address box, where the window's layout puts it
    input.Key("a", {"Control_L"});
    input.Type(server.Url("/print"));
    input.Key("Return");
    Window dialog = 0;
    ASSERT_TRUE(RunUntil([&] { return (dialog = FindWindow("Print")) != 0; }, 30))
        << "the page's print dialog never showed";
    ASSERT_TRUE(RunUntil([&] { return Painted(dialog); }, 15));

    Close(window);

    ASSERT_TRUE(RunUntil([&] { return *ended; }, 15)) << "the process outlived its window";
    EXPECT_TRUE(g_subprocess_get_if_exited(process));
    EXPECT_EQ(g_subprocess_get_exit_status(process), 0);
    delete ended;
}

} // namespace

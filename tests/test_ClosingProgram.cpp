#include "tests/support/MainLoop.h"
#include "tests/support/Program.h"
#include "tests/support/XInput.h"

#include <string>

namespace {

class ClosingProgram : public Program, public ::testing::WithParamInterface<const char*> {};

// The window's close keys on a page that asks nothing end the program, as closing its only
// window does.
TEST_P(ClosingProgram, TheCloseKeyOnAPlainPageEndsTheProgram) {
    Start();
    bool* ended = Watch(process); // leaks on failure only
    Window window = 0;
    ASSERT_TRUE(RunUntil([&] { return (window = FindWindow("Velmo?")) != 0; }, 30));
    // The start page cannot load here; its completion shows the page that says so.
    ASSERT_TRUE(RunUntil([&] { return TitleOf(window) == "Velmo? + Problem loading page"; }, 30))
        << TitleOf(window);
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XInput input;
    input.Sync();
    input.Key(GetParam(), {"Control_L"});
    ASSERT_TRUE(RunUntil([&] { return *ended; }, 15)) << "the program outlived its close key";
    EXPECT_TRUE(g_subprocess_get_if_exited(process));
    EXPECT_EQ(g_subprocess_get_exit_status(process), 0);
    delete ended;
}

INSTANTIATE_TEST_SUITE_P(Keys, ClosingProgram, ::testing::Values("q", "w"),
                         [](const auto& info) { return std::string("Ctrl") + info.param; });

} // namespace

#pragma once

#include <gio/gio.h>
#include <gtest/gtest.h>
// After gtest: Xlib defines macros (None, Bool) that clash with its names.
#include <X11/Xlib.h>

#include <string>

// The program as a user meets it: started from its executable, with a profile of its own, seen
// and closed through the X server.
class Program : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the executable with the launcher's environment.
    void Start();

    // A window property as raw bytes (8-bit formats) or longs (32-bit), empty when missing.
    std::string Property(Window window, const char* name, Atom type);
    std::string TitleOf(Window window);
    // The process id the window says it belongs to, as text; empty when it says none.
    std::string PidOf(Window window);
    // The shown top-level window of the running program whose title starts with the prefix, or
    // 0; with a main window given, only a dialog of that window counts.
    Window FindWindow(const std::string& prefix, Window main = 0);
    // Asks the window to close, as the frame's close button does.
    void Close(Window window);
    // Whether the window shows anything yet: an undrawn one shows the black of the screen.
    bool Painted(Window window);

    // Watches a started process; the flag is set once it has ended.
    static bool* Watch(GSubprocess* subprocess);

    Display* display = nullptr;
    char* home = nullptr;
    GSubprocessLauncher* launcher = nullptr;
    GSubprocess* process = nullptr;
};

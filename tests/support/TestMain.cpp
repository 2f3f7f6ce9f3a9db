#include "platform/Application.h"
#include "platform/StyleManager.h"
#include "tests/support/MainLoop.h"
#include "tests/support/Monitor.h"

#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// Every test program starts like the browser, with a profile of its own in a fresh folder.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    char* home = g_dir_make_tmp("velmo-test-XXXXXX", nullptr);
    // The home folder too: downloads and the engine's defaults write there.
    for (const char* variable : {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"}) {
        std::string path = std::string(home) + "/" + variable;
        g_mkdir(path.c_str(), 0700);
        g_setenv(variable, path.c_str(), TRUE);
    }
    Application->Initialize();
    TStyleManager::TrySetStyle("Carbon", false);
    Application->SetTitle("Velmo?");
    // On Wayland the compositor's monitor gives the scale; GDK_SCALE does it under X11.
    if (const char* scale = g_getenv("VELMO_MONITOR_SCALE")) {
        if (!SetMonitorScale(atoi(scale))) {
            g_printerr("the monitor does not take the scale %s\n", scale);
            return 1;
        }
    }
    int result = RUN_ALL_TESTS();
    // The engine's helper processes may still be writing their caches for a moment.
    std::string remove = std::string("rm -rf '") + home + "' 2>/dev/null";
    if (!RunUntil([&] { return std::system(remove.c_str()) == 0; }, 10))
        result = result ? result : 1;
    g_free(home);
    return result;
}

/*
 * Each case builds a folder of empty device files under a fresh temporary root, sets the two
 * variables as the user's choice, and hands the folder to ChooseRenderingPath. Per the table, when
 * no file named renderD* is present the renderer becomes cairo and CPU rendering 1 unless the user
 * set them; when one is present nothing is touched. SetUp saves the variables and TearDown
 * restores them and removes the files before the folders.
 */
#include "platform/RenderingPath.h"
#include "tests/support/Cases.h"

#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using Value = std::optional<std::string>;

struct RenderingCase {
    const char* name;
    // When absent, folder still names root/dri, which is never made.
    std::optional<std::vector<const char*>> devices; // none: the folder does not exist
    Value userRenderer, userCpuRendering;            // as the user set them
    Value renderer, cpuRendering;                    // as the engine and toolkit see them
};

void PrintTo(const RenderingCase& c, std::ostream* out) { *out << c.name; }

Value Get(const char* variable) {
    const char* value = g_getenv(variable);
    return value ? Value(value) : std::nullopt;
}

void Set(const char* variable, const Value& value) {
    if (value)
        g_setenv(variable, value->c_str(), TRUE);
    else
        g_unsetenv(variable);
}

class ChooseRenderingPathTest : public ::testing::TestWithParam<RenderingCase> {
  protected:
    void SetUp() override {
        // Index 0 holds GSK_RENDERER and index 1 the CPU switch, matching TearDown.
        saved = {Get("GSK_RENDERER"), Get("WEBKIT_SKIA_ENABLE_CPU_RENDERING")};
        root = g_dir_make_tmp("velmo-dri-XXXXXX", nullptr);
        folder = std::string(root) + "/dri";
    }

    void TearDown() override {
        Set("GSK_RENDERER", saved[0]);
        Set("WEBKIT_SKIA_ENABLE_CPU_RENDERING", saved[1]);
        // Files go before their folder and the folder before root, because g_rmdir removes only
        // empty folders.
        if (GetParam().devices) {
            for (const char* device : *GetParam().devices)
                g_remove((folder + "/" + device).c_str());
            g_rmdir(folder.c_str());
        }
        g_rmdir(root);
        g_free(root);
    }

    std::vector<Value> saved;
    char* root = nullptr;
    std::string folder;
};

TEST_P(ChooseRenderingPathTest, DrawsInSoftwareOnlyWithoutARenderNodeAndKeepsTheUsersChoice) {
    const RenderingCase& c = GetParam();
    if (c.devices) {
        ASSERT_EQ(g_mkdir(folder.c_str(), 0700), 0);
        for (const char* device : *c.devices)
            ASSERT_TRUE(g_file_set_contents((folder + "/" + device).c_str(), "", 0, nullptr));
    }
    Set("GSK_RENDERER", c.userRenderer);
    Set("WEBKIT_SKIA_ENABLE_CPU_RENDERING", c.userCpuRendering);

    ChooseRenderingPath(folder.c_str());

    EXPECT_EQ(Get("GSK_RENDERER"), c.renderer);
    EXPECT_EQ(Get("WEBKIT_SKIA_ENABLE_CPU_RENDERING"), c.cpuRendering);
}

// Converts to an empty optional for both the device list and each variable.
const std::nullopt_t unset = std::nullopt;

INSTANTIATE_TEST_SUITE_P(
    Cases, ChooseRenderingPathTest,
    ::testing::Values(
        RenderingCase{"NoDeviceFolder", unset, unset, unset, "cairo", "1"},
        RenderingCase{"EmptyDeviceFolder", std::vector<const char*>{}, unset, unset, "cairo", "1"},
        RenderingCase{"DisplayOnlyCard", std::vector{"card0"}, unset, unset, "cairo", "1"},
        RenderingCase{"Gpu", std::vector{"card0", "renderD128"}, unset, unset, unset, unset},
        RenderingCase{"GpuWithoutDisplay", std::vector{"renderD129"}, unset, unset, unset, unset},
        RenderingCase{"UserRendererWithoutGpu", unset, "gl", unset, "gl", "1"},
        RenderingCase{"UserChoicesWithoutGpu", unset, "ngl", "0", "ngl", "0"},
        RenderingCase{"UserRendererWithGpu", std::vector{"renderD128"}, "cairo", unset, "cairo",
                      unset}),
    CaseName());

} // namespace

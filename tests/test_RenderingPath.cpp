#include "platform/RenderingPath.h"
#include "tests/support/Cases.h"

#include <gdk/x11/gdkx.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <webkit/webkit.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using Value = std::optional<std::string>;

struct RenderingCase {
    const char* name;
    std::optional<std::vector<const char*>> devices; // none: the folder does not exist
    Value userRenderer, userCpuRendering;            // as the user set them
    Value userCompositing;                           // WEBKIT_FORCE_COMPOSITING_MODE
    Value renderer, cpuRendering;                    // as the engine and toolkit see them
    bool alwaysComposited; // on X11, every page composited and scrolled by the engine's thread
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

bool FeatureEnabled(WebKitSettings* settings, const char* identifier) {
    WebKitFeatureList* features = webkit_settings_get_all_features();
    std::optional<bool> enabled;
    for (gsize index = 0; index < webkit_feature_list_get_length(features); ++index) {
        WebKitFeature* feature = webkit_feature_list_get(features, index);
        if (g_str_equal(webkit_feature_get_identifier(feature), identifier))
            enabled = webkit_settings_get_feature_enabled(settings, feature);
    }
    webkit_feature_list_unref(features);
    EXPECT_TRUE(enabled.has_value()) << "the engine has no feature " << identifier;
    return enabled.value_or(false);
}

class ChooseRenderingPathTest : public ::testing::TestWithParam<RenderingCase> {
  protected:
    void SetUp() override {
        saved = {Get("GSK_RENDERER"), Get("WEBKIT_SKIA_ENABLE_CPU_RENDERING"),
                 Get("WEBKIT_FORCE_COMPOSITING_MODE")};
        root = g_dir_make_tmp("velmo-dri-XXXXXX", nullptr);
        folder = std::string(root) + "/dri";
    }

    void TearDown() override {
        Set("GSK_RENDERER", saved[0]);
        Set("WEBKIT_SKIA_ENABLE_CPU_RENDERING", saved[1]);
        Set("WEBKIT_FORCE_COMPOSITING_MODE", saved[2]);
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
    Set("WEBKIT_FORCE_COMPOSITING_MODE", c.userCompositing);

    ChooseRenderingPath(folder.c_str());

    EXPECT_EQ(Get("GSK_RENDERER"), c.renderer);
    EXPECT_EQ(Get("WEBKIT_SKIA_ENABLE_CPU_RENDERING"), c.cpuRendering);
    // Only on X11 is a page composited on demand; elsewhere (no X display) always.
    ASSERT_TRUE(gtk_init_check() && GDK_IS_X11_DISPLAY(gdk_display_get_default()))
        << "these cases need an X display";
    for (auto [display, alwaysComposited] :
         {std::pair<GdkDisplay*, bool>{gdk_display_get_default(), c.alwaysComposited},
          std::pair<GdkDisplay*, bool>{nullptr, true}}) {
        WebKitSettings* settings = webkit_settings_new();
        ConfigureRenderingPath(settings, display);
        EXPECT_EQ(FeatureEnabled(settings, "ForceCompositingMode"), alwaysComposited);
        EXPECT_EQ(FeatureEnabled(settings, "ThreadedScrolling"), alwaysComposited);
        g_object_unref(settings);
    }
}

const std::nullopt_t unset = std::nullopt;

INSTANTIATE_TEST_SUITE_P(
    Cases, ChooseRenderingPathTest,
    ::testing::Values(
        RenderingCase{"NoDeviceFolder", unset, unset, unset, unset, "cairo", "1", false},
        RenderingCase{"EmptyDeviceFolder", std::vector<const char*>{}, unset, unset, unset,
                      "cairo", "1", false},
        RenderingCase{"DisplayOnlyCard", std::vector{"card0"}, unset, unset, unset, "cairo", "1",
                      false},
        RenderingCase{"Gpu", std::vector{"card0", "renderD128"}, unset, unset, unset, unset,
                      unset, true},
        RenderingCase{"GpuWithoutDisplay", std::vector{"renderD129"}, unset, unset, unset, unset,
                      unset, true},
        RenderingCase{"UserRendererWithoutGpu", unset, "gl", unset, unset, "gl", "1", false},
        RenderingCase{"UserChoicesWithoutGpu", unset, "ngl", "0", unset, "ngl", "0", false},
        RenderingCase{"UserRendererWithGpu", std::vector{"renderD128"}, "cairo", unset, unset,
                      "cairo", unset, true},
        RenderingCase{"UserCompositingWithoutGpu", unset, unset, unset, "1", "cairo", "1", true}),
    CaseName());

} // namespace

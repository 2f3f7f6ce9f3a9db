/*
 * Switches the application's CSS between the system look and stylesheets packaged as resources.
 * Each packaged stylesheet is loaded on first use and its provider is cached under the upper-cased
 * name. Activate swaps the display-wide provider and sets the dark-theme preference, and
 * ActiveName and ActiveProvider hold the current choice between calls.
 */
#include "platform/StyleManager.h"

#include "platform/Dialogs.h"

#include <gtk/gtk.h>

#include <map>

namespace {

constexpr const char* kSystemStyle = "Windows";
constexpr const char* kStyleFolder = "/org/velmo/Velmo/styles/";

struct Style {
    GtkCssProvider* provider; // null for the system look
    bool dark;
};

// Keyed by upper-cased name: style names are matched without regard to case.
std::map<std::string, Style>& LoadedStyles() {
    // The system style is present from the start with no provider, so choosing it only removes the
    // active stylesheet.
    static std::map<std::string, Style> styles{{"WINDOWS", {nullptr, false}}};
    return styles;
}

std::string ActiveName = kSystemStyle;
GtkCssProvider* ActiveProvider = nullptr;

std::string Key(const std::string& name) {
    char* upper = g_utf8_strup(name.c_str(), -1);
    std::string key(upper);
    g_free(upper);
    return key;
}

bool LoadPackagedStyle(const std::string& key) {
    // The path uses the upper-cased key, so a request for "dark" reads DARK.css under
    // kStyleFolder.
    std::string path = kStyleFolder + key + ".css";
    if (!g_resources_get_info(path.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr, nullptr,
                              nullptr))
        return false;
    GtkCssProvider* provider = gtk_css_provider_new();
    // Providers stay in the map for the life of the program, so each file is parsed only once.
    gtk_css_provider_load_from_resource(provider, path.c_str());
    // Every packaged style is a dark one; the toolkit's own widgets follow it.
    LoadedStyles()[key] = {provider, true};
    return true;
}

void Activate(const std::string& name, const Style& style) {
    GdkDisplay* display = gdk_display_get_default();
    // The previous provider is removed first, so only one packaged stylesheet applies at a time.
    if (ActiveProvider)
        gtk_style_context_remove_provider_for_display(display, GTK_STYLE_PROVIDER(ActiveProvider));
    ActiveProvider = style.provider;
    if (ActiveProvider)
        gtk_style_context_add_provider_for_display(display, GTK_STYLE_PROVIDER(ActiveProvider),
                                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", style.dark,
                 nullptr);
    // Stored as the caller wrote it, not as the upper-cased key.
    ActiveName = name;
}

} // namespace

bool TStyleManager::TrySetStyle(const std::string& name, bool showErrorDialog) {
    std::string key = Key(name);
    auto found = LoadedStyles().find(key);
    if (found == LoadedStyles().end() && LoadPackagedStyle(key))
        found = LoadedStyles().find(key);
    if (found == LoadedStyles().end()) {
        if (showErrorDialog)
            MessageBox("Style '" + name + "' not found", GTK_MESSAGE_ERROR);
        return false;
    }
    Activate(name, found->second);
    return true;
}

const std::string& TStyleManager::ActiveStyleName() { return ActiveName; }

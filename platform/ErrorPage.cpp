#include "platform/ErrorPage.h"

#include <glib.h>

static std::string Escaped(const std::string& text) {
    // Addresses may hold bytes that are not UTF-8; show those as replacement characters.
    char* valid = g_utf8_make_valid(text.c_str(), text.size());
    char* escaped = g_markup_escape_text(valid, -1);
    std::string result(escaped);
    g_free(escaped);
    g_free(valid);
    return result;
}

std::string ErrorPageHtml(const std::string& address, const std::string& reason,
                          const std::string& heading, const std::string& title) {
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + Escaped(title) +
           "</title>"
           // Dark when the window is: the engine tells the page the window's colour scheme.
           "<meta name=\"color-scheme\" content=\"light dark\">"
           "<style>body{font:15px sans-serif;margin:10% auto;max-width:40em;padding:0 1em;"
           "color:#333}h1{font-size:22px}code{word-break:break-all}"
           "@media (prefers-color-scheme:dark){html{background:#262626}body{color:#e6e6e6}}"
           "</style></head><body>"
           "<h1>" +
           Escaped(heading) + "</h1><p><code>" + Escaped(address) + "</code></p><p>" +
           Escaped(reason) + "</p></body></html>";
}

#include "platform/ErrorPage.h"

#include <glib.h>
#include <libsoup/soup.h>

#include <algorithm>

static std::string Escaped(const std::string& text) {
    // Addresses may hold bytes that are not UTF-8; show those as replacement characters.
    char* valid = g_utf8_make_valid(text.c_str(), text.size());
    // The text is made valid UTF-8 first, since g_markup_escape_text expects valid UTF-8. Quotes
    // are escaped too, so the same result can stand inside the href attribute's double quotes.
    char* escaped = g_markup_escape_text(valid, -1);
    std::string result(escaped);
    g_free(escaped);
    g_free(valid);
    return result;
}

std::string ErrorPageHtml(const std::string& address, const std::string& reason,
                          const std::string& heading, const std::string& title,
                          const std::string& likelyAddress) {
    std::string offer;
    // An empty likely address leaves offer empty, so the page has no "Did you mean" paragraph.
    if (!likelyAddress.empty())
        offer = "<p>Did you mean <a href=\"" + Escaped(likelyAddress) + "\">" +
                Escaped(likelyAddress) + "</a>?</p>";
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + Escaped(title) +
           "</title>"
           // Dark when the window is: the engine tells the page the window's colour scheme.
           "<meta name=\"color-scheme\" content=\"light dark\">"
           "<style>body{font:15px sans-serif;margin:10% auto;max-width:40em;padding:0 1em;"
           "color:#333}h1{font-size:22px}code{word-break:break-all}"
           "@media (prefers-color-scheme:dark){html{background:#262626}body{color:#e6e6e6}}"
           "</style></head><body>"
           "<h1>" +
           Escaped(heading) + "</h1>" + offer + "<p><code>" + Escaped(address) + "</code></p><p>" +
           Escaped(reason) + "</p></body></html>";
}

namespace {

bool IsDigits(const std::string& text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return g_ascii_isdigit(c); });
}

} // namespace

std::string LikelyAddress(const std::string& typed) {
    // Bytes up to the space are rejected. The guchar cast keeps UTF-8 bytes above 127 from reading
    // as negative and being rejected.
    if (typed.empty() || !g_utf8_validate(typed.data(), gssize(typed.size()), nullptr) ||
        std::any_of(typed.begin(), typed.end(), [](char c) { return guchar(c) <= ' '; }))
        return {};
    // The host and port run up to the path, the query or the fragment.
    std::string authority = typed.substr(0, typed.find_first_of("/?#"));
    // An '@' marks user information, which gets no guess.
    if (authority.empty() || authority.find('@') != std::string::npos)
        return {};
    std::string host = authority, port;
    if (authority.front() == '[') { // an IPv6 address, as an address writes it
        size_t close = authority.find(']');
        if (close == std::string::npos)
            return {};
        host = authority.substr(1, close - 1);
        std::string rest = authority.substr(close + 1);
        if (!rest.empty() && (rest.front() != ':' || !IsDigits(port = rest.substr(1))))
            return {};
        if (!g_hostname_is_ip_address(host.c_str()))
            return {};
        return "http://" + typed;
    }
    // Only the first colon counts. "example.org:8080" splits into host and port, while
    // "about:blank" leaves a port of "blank" and is refused.
    if (size_t colon = authority.find(':'); colon != std::string::npos) {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
        // Text such as "mailto:someone" or "about:blank" has a scheme: not ours to change.
        if (!IsDigits(port))
            return {};
    }
    if (host.empty())
        return {};
    // Any port means plain http, whatever the host.
    if (g_ascii_strcasecmp(host.c_str(), "localhost") == 0 ||
        g_hostname_is_ip_address(host.c_str()) || !port.empty())
        return "http://" + typed;
    size_t dot = host.rfind('.');
    // This rejects names without a dot and names like ".org" or "example." where the dot starts or
    // ends the host.
    if (dot == std::string::npos || dot == 0 || dot + 1 == host.size())
        return {};
    std::string last = host.substr(dot + 1);
    if (!soup_tld_domain_is_public_suffix(last.c_str()))
        return {};
    return "https://" + typed;
}

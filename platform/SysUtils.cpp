/*
 * String helpers built on GLib's UTF-8 functions and std::string_view.
 */
#include "platform/SysUtils.h"

#include <glib.h>

std::string Trim(std::string_view text) {
    // Bytes up to the space character cover ASCII controls only. The bytes of multibyte UTF-8
    // characters are 0x80 or above and are never trimmed.
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    size_t begin = 0, end = text.size();
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return std::string(text.substr(begin, end - begin));
}

std::string ExtractFileExt(std::string_view fileName) {
    size_t dot = fileName.find_last_of('.');
    if (dot == std::string_view::npos)
        return {};
    // In "/a.b/c" the last dot is followed by "/", so the result is empty; "x.tar.gz" gives ".gz".
    if (fileName.find(G_DIR_SEPARATOR, dot) != std::string_view::npos)
        return {};
    return std::string(fileName.substr(dot));
}

std::string AnsiLowerCase(std::string_view text) {
    // g_utf8_strdown wants valid UTF-8; a file name may not be, so keep such bytes as they are.
    if (!g_utf8_validate(text.data(), text.size(), nullptr))
        return std::string(text);
    char* lower = g_utf8_strdown(text.data(), text.size());
    std::string result(lower);
    g_free(lower);
    return result;
}

std::string IntToStr(long long value) { return std::to_string(value); }

std::string SafeTitle(std::string_view title) {
    char* valid = g_utf8_make_valid(title.data(), gssize(title.size()));
    std::string result;
    size_t characters = 0, kept = 0; // kept: the bytes of the first MaxTitleLength - 1
    bool pendingBlank = false;
    for (const char* p = valid; *p; p = g_utf8_next_char(p)) {
        gunichar c = g_utf8_get_char(p);
        // Bidirectional embedding, override and isolate characters are dropped without leaving a
        // blank.
        if ((c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069))
            continue;
        if (c < 0x20 || (c >= 0x7f && c <= 0x9f) || g_unichar_isspace(c)) {
            // A blank is remembered only after visible text, so leading blanks vanish. It is
            // written only before the next visible character, so trailing blanks vanish too.
            pendingBlank = !result.empty();
            continue;
        }
        if (pendingBlank) {
            result += ' ';
            pendingBlank = false;
            if (++characters == MaxTitleLength - 1)
                kept = result.size();
        }
        result.append(p, g_utf8_next_char(p) - p);
        if (++characters == MaxTitleLength - 1)
            kept = result.size();
        if (characters > MaxTitleLength)
            break; // the rest is cut anyway
    }
    g_free(valid);
    // With 513 or more characters, the text is cut to its first 511, a trailing blank is dropped
    // and "…" is added, giving at most 512.
    if (characters > MaxTitleLength) {
        result.resize(kept);
        if (!result.empty() && result.back() == ' ')
            result.pop_back();
        result += "\u2026";
    }
    return result;
}

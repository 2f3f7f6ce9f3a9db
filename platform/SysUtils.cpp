#include "platform/SysUtils.h"

#include <glib.h>

std::string Trim(std::string_view text) {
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

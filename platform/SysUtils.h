#pragma once

#include <string>
#include <string_view>

// Text helpers in the manner of the platform's run-time library; all text is UTF-8.

// Removes leading and trailing blanks and control characters (code points up to U+0020).
std::string Trim(std::string_view text);

// The extension of a file name, dot included: the text from the last "." to the end, unless a
// path separator follows that dot. Empty when there is no such dot.
std::string ExtractFileExt(std::string_view fileName);

// Lower-cases with the user's locale rules (Unicode case mapping, not ASCII only).
std::string AnsiLowerCase(std::string_view text);

std::string IntToStr(long long value);

// A page's title made fit to show in the window's own text (its caption, its menus): control
// characters (C0, DEL, C1) become blanks, bidirectional embeddings, overrides and isolates are
// dropped so that the page cannot reorder what surrounds them, runs of blanks become one and the
// ends are trimmed. A longer result is cut to MaxTitleLength characters, the last being "…".
// Bytes that are not UTF-8 become replacement characters.
constexpr size_t MaxTitleLength = 512;
std::string SafeTitle(std::string_view title);

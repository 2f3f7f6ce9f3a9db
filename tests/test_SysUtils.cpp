/*
 * Table tests for the text helpers Trim, ExtractFileExt, AnsiLowerCase and SafeTitle; each case
 * pairs an input with the expected output. The SafeTitle cases cover direction controls, control
 * characters, runs of blanks, invalid UTF-8 and the 512-character limit with its ellipsis.
 */
#include "platform/SysUtils.h"
#include "tests/support/Cases.h"

#include <gtest/gtest.h>

struct TextCase {
    std::string input;
    std::string expected;
};

class TrimTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(TrimTest, RemovesBlanksAndControlCharactersAtBothEnds) {
    EXPECT_EQ(Trim(GetParam().input), GetParam().expected);
}

// Trim removes blanks and control bytes such as tab, \x01, \x1f and NUL, but keeps DEL and the
// two-byte no-break space. The NUL case is built with an explicit length of 3 because a plain
// literal would end at its first NUL.
INSTANTIATE_TEST_SUITE_P(Cases, TrimTest,
                         ::testing::Values(TextCase{"", ""}, TextCase{"   ", ""},
                                           TextCase{"\t\r\n\x01\x1f", ""},
                                           TextCase{"  a b  ", "a b"}, TextCase{"\x7f", "\x7f"},
                                           TextCase{"\xc2\xa0x", "\xc2\xa0x"},
                                           TextCase{std::string("\0x\0", 3), "x"}));

class ExtractFileExtTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(ExtractFileExtTest, TakesTheTextFromTheLastDotOfTheFileName) {
    EXPECT_EQ(ExtractFileExt(GetParam().input), GetParam().expected);
}

// Only the last path part is searched. A dot in a folder name gives no extension, a trailing dot
// gives ".", and a name that is only ".png" counts as having that extension.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExtractFileExtTest,
    ::testing::Values(TextCase{"/tmp/shot.PNG", ".PNG"}, TextCase{"/tmp/shot.png.jpeg", ".jpeg"},
                      TextCase{"/tmp/shot.jpeg.png", ".png"}, TextCase{"/tmp/shot", ""},
                      TextCase{"/tmp/old.pics/shot", ""}, TextCase{"/tmp/shot.", "."},
                      TextCase{"/tmp/.png", ".png"}, TextCase{"", ""}));

TEST(AnsiLowerCase, FollowsUnicodeCaseMapping) {
    EXPECT_EQ(AnsiLowerCase(".PNG"), ".png");
    EXPECT_EQ(AnsiLowerCase(".ÉTÉ"), ".été");
    EXPECT_EQ(AnsiLowerCase(".Png"), ".png");
}

TEST(AnsiLowerCase, KeepsBytesThatAreNotText) {
    // Bytes that are not valid UTF-8 are returned unchanged, and so are the ASCII letters around
    // them, here in capitals.
    std::string bytes = ".P\xff\xfeG";
    EXPECT_EQ(AnsiLowerCase(bytes), bytes);
}

// A title as the page gave it, and as it is shown.
class SafeTitleTest : public ::testing::TestWithParam<NamedCase> {};

TEST_P(SafeTitleTest, ShowsWhatThePageMeantAndNothingThatCanMisleadOrFlood) {
    EXPECT_EQ(SafeTitle(GetParam().input), GetParam().expected);
}

// "x" repeated, as many characters as given.
static std::string Xs(size_t count) { return std::string(count, 'x'); }
// The Hebrew letter alef repeated, two bytes each.
static std::string Alefs(size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += "\u05d0";
    return text;
}

// The limit is 512 characters, and a longer title is cut to 511 plus an ellipsis. Alefs shows that
// the count is in characters, not bytes. In NoBlankBeforeTheEllipsis the first 511 characters end
// in a blank, which is dropped, giving 510 x plus the ellipsis. Hidden direction marks are removed
// before counting.
INSTANTIATE_TEST_SUITE_P(
    Cases, SafeTitleTest,
    ::testing::Values(
        NamedCase{"Plain", "Page A", "Page A"}, NamedCase{"Empty", "", ""},
        NamedCase{"OnlyBlanks", " \t\n ", ""},
        NamedCase{"Override", "Safe \u202egnp.exe", "Safe gnp.exe"},
        NamedCase{"Embeddings", "\u202aa\u202b\u202cb\u202dc", "abc"},
        NamedCase{"Isolates", "\u2066x\u2067y\u2068z\u2069", "xyz"},
        NamedCase{"C0Controls", "a\x01\x07\tb\r\nc\x1b", "a b c"},
        NamedCase{"DeleteAndC1", "a\x7f\u0080b\u0085c\u009f", "a b c"},
        NamedCase{"BlanksCollapsedAndTrimmed", "  (3)   new \u00a0 messages  ", "(3) new messages"},
        NamedCase{"Arabic", "\u0645\u0631\u062d\u0628\u0627 \u0628\u0643",
                  "\u0645\u0631\u062d\u0628\u0627 \u0628\u0643"},
        NamedCase{"HebrewWithMarks", "\u05e9\u05dc\u05d5\u05dd\u200f - Velmo",
                  "\u05e9\u05dc\u05d5\u05dd\u200f - Velmo"},
        NamedCase{"NotText",
                  "a\xff"
                  "b",
                  "a\ufffd"
                  "b"},
        NamedCase{"ExactlyTheLimit", Xs(512), Xs(512)},
        NamedCase{"OneOver", Xs(513), Xs(511) + "\u2026"},
        NamedCase{"OneMegabyte", Xs(1 << 20), Xs(511) + "\u2026"},
        NamedCase{"CutOnACharacterBoundary", Alefs(600), Alefs(511) + "\u2026"},
        NamedCase{"NoBlankBeforeTheEllipsis", Xs(510) + " y" + Xs(100), Xs(510) + "\u2026"},
        NamedCase{"HiddenCharactersDoNotCount", "\u202e" + Xs(512), Xs(512)}),
    CaseName());

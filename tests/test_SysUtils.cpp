#include "platform/SysUtils.h"

#include <gtest/gtest.h>

struct TextCase {
    std::string input;
    std::string expected;
};

class TrimTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(TrimTest, RemovesBlanksAndControlCharactersAtBothEnds) {
    EXPECT_EQ(Trim(GetParam().input), GetParam().expected);
}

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
    std::string bytes = ".P\xff\xfeG";
    EXPECT_EQ(AnsiLowerCase(bytes), bytes);
}

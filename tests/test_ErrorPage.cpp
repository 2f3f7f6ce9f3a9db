/*
 * Checks the error page's HTML and the address it offers for typed text. ErrorPageHtml must escape
 * both the address and the reason, turn bytes that are not UTF-8 into replacement characters, and
 * put an offered address first among its links. A table of typed inputs pins down when
 * LikelyAddress offers an http or https address and when it gives an empty string.
 */
#include "platform/ErrorPage.h"
#include "tests/support/Cases.h"

#include <gtest/gtest.h>

TEST(ErrorPage, EscapesTheAddressAndTheReason) {
    // The address carries a script tag, a double quote and an ampersand, and the reason carries
    // markup, so each kind of escape is checked at once.
    std::string page = ErrorPageHtml("http://x/<script>alert(1)</script>\"&", "<b>bad</b>");
    EXPECT_EQ(page.find("<script>"), std::string::npos);
    EXPECT_EQ(page.find("<b>"), std::string::npos);
    EXPECT_NE(page.find("&lt;script&gt;alert(1)&lt;/script&gt;&quot;&amp;"), std::string::npos);
    EXPECT_NE(page.find("<title>Problem loading page</title>"), std::string::npos);
}

TEST(ErrorPage, ShowsBytesThatAreNotTextAsReplacementCharacters) {
    std::string page = ErrorPageHtml("http://x/\xff\xfe", "reason");
    // 0xFF and 0xFE are not valid UTF-8; each must become U+FFFD, whose UTF-8 bytes are EF BF BD.
    EXPECT_NE(page.find("http://x/\xef\xbf\xbd\xef\xbf\xbd"), std::string::npos);
}

// What a person typed, and the address offered for it, empty when nothing is offered.
class LikelyAddressTest : public ::testing::TestWithParam<NamedCase> {};

TEST_P(LikelyAddressTest, OffersTheAddressAPersonMostLikelyMeant) {
    EXPECT_EQ(LikelyAddress(GetParam().input), GetParam().expected);
}

// Local names, numeric addresses and hosts with a port get http; names under a public suffix get
// https; spaces, other schemes, credentials, stray dots or no dot get nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, LikelyAddressTest,
    ::testing::Values(
        NamedCase{"Localhost", "localhost", "http://localhost"},
        NamedCase{"LocalhostWithPort", "localhost:8080", "http://localhost:8080"},
        NamedCase{"LocalhostUpperCase", "LocalHost:8080/a", "http://LocalHost:8080/a"},
        NamedCase{"IpWithPortAndPath", "127.0.0.1:8080/path", "http://127.0.0.1:8080/path"},
        NamedCase{"IpAlone", "10.0.0.1", "http://10.0.0.1"},
        NamedCase{"Ipv6", "[::1]:8080/x", "http://[::1]:8080/x"},
        NamedCase{"HostWithPort", "printer:631", "http://printer:631"},
        NamedCase{"PublicSuffix", "example.org", "https://example.org"},
        NamedCase{"PublicSuffixWithPath", "www.example.co.uk/a?b#c",
                  "https://www.example.co.uk/a?b#c"},
        NamedCase{"NotAPublicSuffix", "notes.txtx", ""}, NamedCase{"NoDot", "intranet", ""},
        NamedCase{"TwoWords", "two words", ""},
        NamedCase{"WordsWithADot", "what is example.org", ""},
        NamedCase{"OwnScheme", "mailto:a@example.org", ""},
        NamedCase{"AboutPage", "about:blank", ""},
        NamedCase{"LooksLikeASchemeWithAPort", "example.org:http", ""},
        NamedCase{"TrailingDot", "example.", ""}, NamedCase{"LeadingDot", ".org", ""},
        NamedCase{"Credentials", "me@example.org", ""}, NamedCase{"Empty", "", ""}),
    CaseName());

TEST(ErrorPage, OffersTheLikelyAddressAsItsFirstLinkEscaped) {
    std::string page = ErrorPageHtml("x", "reason", "heading", "title", "http://a/\"<b>");
    size_t offer = page.find("<p>Did you mean <a href=\"http://a/&quot;&lt;b&gt;\">"
                             "http://a/&quot;&lt;b&gt;</a>?</p>");
    ASSERT_NE(offer, std::string::npos) << page;
    // The offer opens with "<p>Did you mean ", which is 3 + 13 = 16 characters, so its link starts
    // 16 past the match and no link comes before it.
    EXPECT_EQ(page.find("<a"), offer + 16) << "the first link of the page";
    // With no fifth argument nothing is offered, and the page has no link at all.
    EXPECT_EQ(ErrorPageHtml("x", "reason").find("<a"), std::string::npos);
}

#include "platform/ErrorPage.h"

#include <gtest/gtest.h>

TEST(ErrorPage, EscapesTheAddressAndTheReason) {
    std::string page = ErrorPageHtml("http://x/<script>alert(1)</script>\"&", "<b>bad</b>");
    EXPECT_EQ(page.find("<script>"), std::string::npos);
    EXPECT_EQ(page.find("<b>"), std::string::npos);
    EXPECT_NE(page.find("&lt;script&gt;alert(1)&lt;/script&gt;&quot;&amp;"), std::string::npos);
    EXPECT_NE(page.find("<title>Problem loading page</title>"), std::string::npos);
}

TEST(ErrorPage, ShowsBytesThatAreNotTextAsReplacementCharacters) {
    std::string page = ErrorPageHtml("http://x/\xff\xfe", "reason");
    EXPECT_NE(page.find("http://x/\xef\xbf\xbd\xef\xbf\xbd"), std::string::npos);
}

struct TypedCase {
    const char* name;
    std::string typed;
    std::string likely; // empty when nothing is offered
};

class LikelyAddressTest : public ::testing::TestWithParam<TypedCase> {};

TEST_P(LikelyAddressTest, OffersTheAddressAPersonMostLikelyMeant) {
    EXPECT_EQ(LikelyAddress(GetParam().typed), GetParam().likely);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LikelyAddressTest,
    ::testing::Values(
        TypedCase{"Localhost", "localhost", "http://localhost"},
        TypedCase{"LocalhostWithPort", "localhost:8080", "http://localhost:8080"},
        TypedCase{"LocalhostUpperCase", "LocalHost:8080/a", "http://LocalHost:8080/a"},
        TypedCase{"IpWithPortAndPath", "127.0.0.1:8080/path", "http://127.0.0.1:8080/path"},
        TypedCase{"IpAlone", "10.0.0.1", "http://10.0.0.1"},
        TypedCase{"Ipv6", "[::1]:8080/x", "http://[::1]:8080/x"},
        TypedCase{"HostWithPort", "printer:631", "http://printer:631"},
        TypedCase{"PublicSuffix", "example.org", "https://example.org"},
        TypedCase{"PublicSuffixWithPath", "www.example.co.uk/a?b#c",
                  "https://www.example.co.uk/a?b#c"},
        TypedCase{"NotAPublicSuffix", "notes.txtx", ""}, TypedCase{"NoDot", "intranet", ""},
        TypedCase{"TwoWords", "two words", ""},
        TypedCase{"WordsWithADot", "what is example.org", ""},
        TypedCase{"OwnScheme", "mailto:a@example.org", ""},
        TypedCase{"AboutPage", "about:blank", ""},
        TypedCase{"LooksLikeASchemeWithAPort", "example.org:http", ""},
        TypedCase{"TrailingDot", "example.", ""}, TypedCase{"LeadingDot", ".org", ""},
        TypedCase{"Credentials", "me@example.org", ""}, TypedCase{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ErrorPage, OffersTheLikelyAddressAsItsFirstLinkEscaped) {
    std::string page = ErrorPageHtml("x", "reason", "heading", "title", "http://a/\"<b>");
    size_t offer = page.find("<p>Did you mean <a href=\"http://a/&quot;&lt;b&gt;\">"
                             "http://a/&quot;&lt;b&gt;</a>?</p>");
    ASSERT_NE(offer, std::string::npos) << page;
    EXPECT_EQ(page.find("<a"), offer + 16) << "the first link of the page";
    EXPECT_EQ(ErrorPageHtml("x", "reason").find("<a"), std::string::npos);
}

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

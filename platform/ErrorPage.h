#pragma once

#include <string>

// The page shown in place of one that failed to load. Both texts are escaped: the address
// comes from the user or from a page and must never be read as markup.
// The heading and the title name what happened; by default a page that could not be loaded.
// A likely address, when given, is offered as the page's first link ("Did you mean ...?").
std::string ErrorPageHtml(const std::string& address, const std::string& reason,
                          const std::string& heading = "This page could not be loaded",
                          const std::string& title = "Problem loading page",
                          const std::string& likelyAddress = "");

// The address a person most likely meant by text typed without a scheme, or empty text when
// there is no likely one: "http://" ahead of localhost, an IP address or a host with a port;
// "https://" ahead of a name with a dot whose last label is a public suffix ("example.org");
// nothing for text with blanks, text without a dot or text that has a scheme of its own.
std::string LikelyAddress(const std::string& typed);

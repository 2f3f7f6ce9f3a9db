#pragma once

#include <string>

// The page shown in place of one that failed to load. Both texts are escaped: the address
// comes from the user or from a page and must never be read as markup.
// The heading and the title name what happened; by default a page that could not be loaded.
std::string ErrorPageHtml(const std::string& address, const std::string& reason,
                          const std::string& heading = "This page could not be loaded",
                          const std::string& title = "Problem loading page");

#pragma once

#include <string>

// The page shown in place of one that failed to load. Both texts are escaped: the address
// comes from the user or from a page and must never be read as markup.
std::string ErrorPageHtml(const std::string& address, const std::string& reason);

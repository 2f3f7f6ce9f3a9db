#pragma once

#include <string>

// Application-wide visual styles. A style is a stylesheet packaged in the executable under
// styles/NAME.css (NAME in capitals); the built-in "Windows" style is the toolkit's own look.
class TStyleManager {
  public:
    // Makes the named style active. When it is neither loaded nor packaged, shows
    // "Style '<name>' not found" if asked to and leaves the current look as it is.
    static bool TrySetStyle(const std::string& name, bool showErrorDialog = true);
    static const std::string& ActiveStyleName();
};

#pragma once

#include "tests/support/FormFixture.h"

#include <string>

// What the tests of a page's dialogs share: the dialog drawn over the page and its buttons, and
// a page that asks before it is left once the person has typed into it.
class PageDialogs : public FormFixture {
  public:
    // A page with a text box at its top-left that asks before it is left once it holds text;
    // the given script runs in it too.
    static std::string TypingPage(const std::string& script = "");

  protected:
    // The dialog shown over the page, or null.
    GtkWidget* Dialog() const;
    // The dialog's button with that label, or null.
    GtkWidget* DialogButton(const char* label) const;
    // Whether the dialog shows a text that reads exactly so.
    bool DialogShowsText(const std::string& text) const;
    // Waits for the dialog to show with the button, and clicks it.
    ::testing::AssertionResult ClickDialogButton(const char* label);
    // Clicks into the page's text box and types the text, as a person would.
    void TypeIntoPage(const std::string& text);
    // A text a script gives when run in the page, or "(none)".
    std::string PageText(const char* script);
};

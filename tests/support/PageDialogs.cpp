/*
 * Helpers for tests of the dialogs a web page raises. They find the engine's script dialog inside
 * the browser widget, along with its buttons and labels. They click a button with real input and
 * type into a page's text box. Every wait goes through RunUntil, and page state is read back by
 * evaluating scripts in the view.
 */
#include "tests/support/PageDialogs.h"

#include "tests/support/PageScript.h"
#include "tests/support/Widgets.h"

#include <cstring>

namespace {

// The page's own dialog, which the engine draws inside the view.
GtkWidget* FindDialog(GtkWidget* root) {
    return FindWidget(root, [](GtkWidget* widget) {
        // Matches any mapped widget whose type name contains ScriptDialog, so a dialog that has
        // been unmapped is not found.
        return strstr(G_OBJECT_TYPE_NAME(widget), "ScriptDialog") && gtk_widget_get_mapped(widget);
    });
}

} // namespace

std::string PageDialogs::TypingPage(const std::string& script) {
    // Leaving is cancelled only while the textarea, named t by its id, holds text, so an empty
    // page navigates without a dialog.
    return "<textarea id=t style='position:absolute;left:10px;top:10px;width:300px;"
           "height:100px'></textarea><script>addEventListener('beforeunload',function(e){"
           "if(t.value){e.preventDefault();e.returnValue='Unsaved';}});" +
           script + "</script>";
}

GtkWidget* PageDialogs::Dialog() const {
    return form ? FindDialog(GTK_WIDGET(form->EdgeBrowser)) : nullptr; // none once closed
}

GtkWidget* PageDialogs::DialogButton(const char* label) const {
    GtkWidget* dialog = Dialog();
    return dialog ? FindButton(dialog, label) : nullptr;
}

bool PageDialogs::DialogShowsText(const std::string& text) const {
    GtkWidget* dialog = Dialog();
    return dialog && FindLabel(dialog, text);
}

::testing::AssertionResult PageDialogs::ClickDialogButton(const char* label) {
    GtkWidget* button = nullptr;
    // The assignment inside the condition keeps the last button found for the code below.
    if (!RunUntil([&] { return (button = DialogButton(label)) && gtk_widget_get_mapped(button); }))
        return ::testing::AssertionFailure() << "no button \"" << label << "\" came";
    // The dialog must be laid out before the pointer can find the button.
    RunUntil([&] { return gtk_widget_get_width(button) > 0; });
    // The next dialog's button may come at the same address: the button's end is what counts.
    g_object_add_weak_pointer(G_OBJECT(button), reinterpret_cast<gpointer*>(&button));
    input->Click(button);
    bool gone = RunUntil([&] { return button == nullptr; });
    // A button still alive must lose its weak pointer here, before the local variable goes out of
    // scope.
    if (button)
        g_object_remove_weak_pointer(G_OBJECT(button), reinterpret_cast<gpointer*>(&button));
    if (!gone)
        return ::testing::AssertionFailure() << "the click on \"" << label << "\" never arrived";
    return ::testing::AssertionSuccess();
}

void PageDialogs::TypeIntoPage(const std::string& text) {
    // The point (100, 50) lies inside the text box, which spans x 10 to 310 and y 10 to 110, while
    // the page is not zoomed.
    input->Click(PageView(), 100, 50);
    ASSERT_TRUE(RunUntil([&] { return PageText("document.activeElement.id") == "t"; }))
        << "the click never reached the page's text box";
    input->Type(text);
    // On failure, the message shows what the box actually holds.
    ASSERT_TRUE(RunUntil([&] { return PageText("t.value") == text; })) << PageText("t.value");
}

std::string PageDialogs::PageText(const char* script) {
    std::string text = "(none)";
    // If the script fails or the five seconds run out, text stays "(none)".
    EvaluateToText(PageView(), script, text, 5);
    return text;
}

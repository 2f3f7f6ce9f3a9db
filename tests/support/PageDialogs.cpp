#include "tests/support/PageDialogs.h"

#include <webkit/webkit.h>

#include <cstring>

namespace {

GtkWidget* FindDialog(GtkWidget* root) {
    if (strstr(G_OBJECT_TYPE_NAME(root), "ScriptDialog") && gtk_widget_get_mapped(root))
        return root;
    for (GtkWidget* child = gtk_widget_get_first_child(root); child;
         child = gtk_widget_get_next_sibling(child))
        if (GtkWidget* found = FindDialog(child))
            return found;
    return nullptr;
}

GtkWidget* FindButton(GtkWidget* root, const char* label) {
    if (GTK_IS_BUTTON(root) && g_strcmp0(gtk_button_get_label(GTK_BUTTON(root)), label) == 0)
        return root;
    for (GtkWidget* child = gtk_widget_get_first_child(root); child;
         child = gtk_widget_get_next_sibling(child))
        if (GtkWidget* found = FindButton(child, label))
            return found;
    return nullptr;
}

bool ShowsText(GtkWidget* root, const std::string& text) {
    if (GTK_IS_LABEL(root) && gtk_label_get_text(GTK_LABEL(root)) == text)
        return true;
    for (GtkWidget* child = gtk_widget_get_first_child(root); child;
         child = gtk_widget_get_next_sibling(child))
        if (ShowsText(child, text))
            return true;
    return false;
}

} // namespace

std::string PageDialogs::TypingPage(const std::string& script) {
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
    return dialog && ShowsText(dialog, text);
}

::testing::AssertionResult PageDialogs::ClickDialogButton(const char* label) {
    GtkWidget* button = nullptr;
    if (!RunUntil([&] { return (button = DialogButton(label)) && gtk_widget_get_mapped(button); }))
        return ::testing::AssertionFailure() << "no button \"" << label << "\" came";
    // The dialog must be laid out before the pointer can find the button.
    RunUntil([&] { return gtk_widget_get_width(button) > 0; });
    // The next dialog's button may come at the same address: the button's end is what counts.
    g_object_add_weak_pointer(G_OBJECT(button), reinterpret_cast<gpointer*>(&button));
    input->Click(button);
    bool gone = RunUntil([&] { return button == nullptr; });
    if (button)
        g_object_remove_weak_pointer(G_OBJECT(button), reinterpret_cast<gpointer*>(&button));
    if (!gone)
        return ::testing::AssertionFailure() << "the click on \"" << label << "\" never arrived";
    return ::testing::AssertionSuccess();
}

void PageDialogs::TypeIntoPage(const std::string& text) {
    input->Click(PageView(), 100, 50);
    ASSERT_TRUE(RunUntil([&] { return PageText("document.activeElement.id") == "t"; }))
        << "the click never reached the page's text box";
    input->Type(text);
    ASSERT_TRUE(RunUntil([&] { return PageText("t.value") == text; })) << PageText("t.value");
}

std::string PageDialogs::PageText(const char* script) {
    struct Result {
        std::string text = "(none)";
        bool done = false;
    };
    auto* result = new Result; // left to the callback when the wait runs out
    webkit_web_view_evaluate_javascript(
        WEBKIT_WEB_VIEW(PageView()), script, -1, nullptr, nullptr, nullptr,
        +[](GObject* view, GAsyncResult* async, gpointer data) {
            auto* result = static_cast<Result*>(data);
            if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view),
                                                                             async, nullptr)) {
                char* text = jsc_value_to_string(value);
                result->text = text;
                g_free(text);
                g_object_unref(value);
            }
            result->done = true;
        },
        result);
    RunUntil([&] { return result->done; }, 5);
    std::string text = result->text;
    if (result->done)
        delete result;
    return text;
}

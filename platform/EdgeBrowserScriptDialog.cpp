#include "platform/EdgeBrowserEngine.h"

#include <utility>

// A page's script dialogs (alert, confirm, prompt, and the question before it is left) are
// drawn by us over the page and answered through the engine's asynchronous dialog API. The
// engine's own dialog covers the page and takes no Escape; ours leaves the page readable, takes
// Escape as Cancel, and lets the person silence a page that shows dialog after dialog.
//
// The dialog is a second child of the web view's widget, above the engine's view: the view's
// layout gives every child the whole area and the dialog's alignment keeps it centred near the
// top at its own size.

G_BEGIN_DECLS
#define T_TYPE_SCRIPT_DIALOG (t_script_dialog_get_type())
G_DECLARE_FINAL_TYPE(TScriptDialog, t_script_dialog, T, SCRIPT_DIALOG, GtkBox)
G_END_DECLS

struct _TScriptDialog {
    GtkBox parent_instance;
    TEdgeBrowser* browser;      // the web view it stands over, which owns it
    WebKitScriptDialog* dialog; // the engine's dialog, answered once
    GtkEntry* entry;            // the prompt's text, null for other dialogs
};

G_DEFINE_TYPE(TScriptDialog, t_script_dialog, GTK_TYPE_BOX)

static void t_script_dialog_init(TScriptDialog*) {}

static void t_script_dialog_class_init(TScriptDialogClass* klass) {
    gtk_widget_class_set_css_name(GTK_WIDGET_CLASS(klass), "script-dialog");
}

namespace {

// A second dialog this soon after the last one closed may be the start of a loop of them.
constexpr gint64 RepeatedDialogUs = 3 * G_USEC_PER_SEC;

bool IsQuestion(WebKitScriptDialog* dialog) {
    return webkit_script_dialog_get_dialog_type(dialog) ==
           WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM;
}

// Gives the engine its answer and lets the dialog go. "ok" is OK, or Leave Page for the question
// before a page is left; a prompt answered with Cancel returns null to the page.
void AnswerEngine(WebKitScriptDialog* dialog, bool ok, const char* text) {
    switch (webkit_script_dialog_get_dialog_type(dialog)) {
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
        webkit_script_dialog_confirm_set_confirmed(dialog, ok);
        break;
    case WEBKIT_SCRIPT_DIALOG_PROMPT:
        if (ok)
            webkit_script_dialog_prompt_set_text(dialog, text ? text : "");
        break;
    default:
        break;
    }
    webkit_script_dialog_close(dialog);
    webkit_script_dialog_unref(dialog);
}

// Takes the shown dialog off the page and returns the engine's dialog it stood for, still to be
// answered. The keyboard focus goes back to the page if the dialog had it.
WebKitScriptDialog* TakeDown(TEdgeBrowser* self, std::string* text) {
    EdgeBrowserEngine* engine = self->engine;
    auto* shown = T_SCRIPT_DIALOG(std::exchange(engine->scriptDialog, nullptr));
    if (!shown)
        return nullptr;
    WebKitScriptDialog* dialog = std::exchange(shown->dialog, nullptr);
    if (text && shown->entry)
        *text = gtk_editable_get_text(GTK_EDITABLE(shown->entry));
    GtkRoot* root = gtk_widget_get_root(GTK_WIDGET(shown));
    GtkWidget* focus = root ? gtk_root_get_focus(root) : nullptr;
    bool hadFocus = focus && gtk_widget_is_ancestor(focus, GTK_WIDGET(shown));
    gtk_widget_unparent(GTK_WIDGET(shown));
    if (hadFocus && engine->view && !engine->disposed)
        gtk_widget_grab_focus(GTK_WIDGET(engine->view));
    engine->lastDialogClosed = g_get_monotonic_time();
    if (!engine->disposed)
        g_signal_emit_by_name(self, "progress-changed"); // a held load goes on
    return dialog;
}

// The person's answer, from a button or a key.
void Answer(TScriptDialog* shown, bool ok, bool block) {
    TEdgeBrowser* self = shown->browser;
    if (self->engine->scriptDialog != GTK_WIDGET(shown))
        return; // answered already
    g_object_ref(self);
    std::string text;
    WebKitScriptDialog* dialog = TakeDown(self, &text);
    bool question = IsQuestion(dialog);
    if (block)
        self->engine->dialogsBlocked = true;
    AnswerEngine(dialog, ok, text.c_str());
    if (question) {
        QuestionAnswered(self, ok);
        CloseQuestionAnswered(self, ok);
    }
    g_object_unref(self);
}

void OnOk(GtkWidget*, TScriptDialog* shown) { Answer(shown, true, false); }
void OnCancel(GtkWidget*, TScriptDialog* shown) { Answer(shown, false, false); }
void OnBlock(GtkWidget*, TScriptDialog* shown) { Answer(shown, false, true); }

// Escape answers as Cancel does; Return as OK, unless the focus is on one of the other buttons.
gboolean OnKey(GtkEventControllerKey*, guint keyval, guint, GdkModifierType, TScriptDialog* shown) {
    if (keyval == GDK_KEY_Escape) {
        Answer(shown, false, false);
        return TRUE;
    }
    if (keyval != GDK_KEY_Return && keyval != GDK_KEY_KP_Enter && keyval != GDK_KEY_ISO_Enter)
        return FALSE;
    GtkRoot* root = gtk_widget_get_root(GTK_WIDGET(shown));
    GtkWidget* focus = root ? gtk_root_get_focus(root) : nullptr;
    if (focus && GTK_IS_BUTTON(focus) && gtk_widget_is_ancestor(focus, GTK_WIDGET(shown)))
        gtk_widget_activate(focus);
    else
        Answer(shown, true, false);
    return TRUE;
}

GtkWidget* AddButton(GtkWidget* row, const char* label, GCallback answer, TScriptDialog* shown) {
    GtkWidget* button = gtk_button_new_with_label(label);
    g_signal_connect(button, "clicked", answer, shown);
    gtk_box_append(GTK_BOX(row), button);
    return button;
}

// Who is asking: the scheme, host and port of the document shown, so that a page cannot pass its
// dialog off as another site's or the browser's own. The view's address is not it: it names a
// navigation the person asked for as soon as it is asked for, while the old page still runs.
std::string OriginOf(const char* uri) {
    GUri* parsed = uri ? g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr) : nullptr;
    if (!parsed)
        return {};
    std::string origin = g_uri_get_scheme(parsed);
    if (const char* host = g_uri_get_host(parsed)) {
        origin += std::string("://") + host;
        if (g_uri_get_port(parsed) > 0)
            origin += ":" + std::to_string(g_uri_get_port(parsed));
    }
    g_uri_unref(parsed);
    return origin;
}

GtkWidget* Show(TEdgeBrowser* self, WebKitScriptDialog* dialog, bool offerBlocking) {
    auto* shown = T_SCRIPT_DIALOG(g_object_new(T_TYPE_SCRIPT_DIALOG, "accessible-role",
                                               GTK_ACCESSIBLE_ROLE_ALERT_DIALOG, nullptr));
    shown->browser = self;
    shown->dialog = webkit_script_dialog_ref(dialog);
    gtk_widget_set_halign(GTK_WIDGET(shown), GTK_ALIGN_CENTER);
    gtk_widget_set_valign(GTK_WIDGET(shown), GTK_ALIGN_START);
    gtk_widget_set_margin_top(GTK_WIDGET(shown), 24);
    gtk_widget_add_css_class(GTK_WIDGET(shown), "background");
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
    for (auto margin : {gtk_widget_set_margin_start, gtk_widget_set_margin_end,
                        gtk_widget_set_margin_top, gtk_widget_set_margin_bottom})
        margin(box, 12);
    gtk_box_append(GTK_BOX(shown), box);

    bool question = IsQuestion(dialog);
    std::string asker = self->engine->pageOrigin.empty() ? "This page" : self->engine->pageOrigin;
    std::string heading =
        question ? "Leave this page? Changes you made may not be saved." : asker + " says";
    GtkWidget* title = gtk_label_new(heading.c_str());
    gtk_widget_add_css_class(title, "heading");
    gtk_label_set_xalign(GTK_LABEL(title), 0);
    gtk_box_append(GTK_BOX(box), title);
    const char* message = webkit_script_dialog_get_message(dialog);
    if (!question && message && *message) {
        GtkWidget* text = gtk_label_new(message);
        gtk_label_set_wrap(GTK_LABEL(text), TRUE);
        gtk_label_set_max_width_chars(GTK_LABEL(text), 60);
        gtk_label_set_selectable(GTK_LABEL(text), TRUE);
        gtk_label_set_xalign(GTK_LABEL(text), 0);
        gtk_widget_set_focusable(text, FALSE);
        gtk_box_append(GTK_BOX(box), text);
    }
    WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
    if (type == WEBKIT_SCRIPT_DIALOG_PROMPT) {
        shown->entry = GTK_ENTRY(gtk_entry_new());
        gtk_editable_set_text(GTK_EDITABLE(shown->entry),
                              webkit_script_dialog_prompt_get_default_text(dialog));
        gtk_box_append(GTK_BOX(box), GTK_WIDGET(shown->entry));
    }

    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    gtk_widget_set_halign(row, GTK_ALIGN_END);
    gtk_box_append(GTK_BOX(box), row);
    if (offerBlocking)
        AddButton(row, "Block Dialogs From This Page", G_CALLBACK(OnBlock), shown);
    if (question)
        AddButton(row, "Stay on Page", G_CALLBACK(OnCancel), shown);
    else if (type != WEBKIT_SCRIPT_DIALOG_ALERT)
        AddButton(row, "Cancel", G_CALLBACK(OnCancel), shown);
    GtkWidget* ok = AddButton(row, question ? "Leave Page" : "OK", G_CALLBACK(OnOk), shown);
    gtk_widget_add_css_class(ok, "suggested-action");

    // In the capture phase: the prompt's entry would take Return for itself.
    GtkEventController* keys = gtk_event_controller_key_new();
    gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
    g_signal_connect(keys, "key-pressed", G_CALLBACK(OnKey), shown);
    gtk_widget_add_controller(GTK_WIDGET(shown), keys);

    gtk_widget_set_parent(GTK_WIDGET(shown), GTK_WIDGET(self));
    gtk_widget_grab_focus(shown->entry ? GTK_WIDGET(shown->entry) : ok);
    return GTK_WIDGET(shown);
}

// The engine forgets its dialog when the dialog is answered and lets go of it after the signal,
// so a dialog answered inside the signal's handler ends the program: the answer comes from the
// main loop instead, with the view held until then.
void AnswerSoon(WebKitWebView* view, WebKitScriptDialog* dialog) {
    struct Pending {
        WebKitWebView* view;
        WebKitScriptDialog* dialog;
    };
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            auto* pending = static_cast<Pending*>(data);
            WebKitScriptDialog* dialog = std::exchange(pending->dialog, nullptr);
            AnswerEngine(dialog, IsQuestion(dialog), nullptr);
            return G_SOURCE_REMOVE;
        },
        new Pending{WEBKIT_WEB_VIEW(g_object_ref(view)), webkit_script_dialog_ref(dialog)},
        [](gpointer data) {
            auto* pending = static_cast<Pending*>(data);
            if (pending->dialog)
                webkit_script_dialog_unref(pending->dialog);
            g_object_unref(pending->view);
            delete pending;
        });
}

// A page whose dialogs the person blocked gets its answer at once, as from Cancel; the question
// before leaving lets the person go.
gboolean OnScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, TEdgeBrowser* self) {
    EdgeBrowserEngine* engine = self->engine;
    if (engine->dialogsBlocked) {
        AnswerSoon(engine->view, dialog);
        return TRUE;
    }
    bool repeated = engine->lastDialogClosed &&
                    g_get_monotonic_time() - engine->lastDialogClosed < RepeatedDialogUs;
    engine->scriptDialog = Show(self, dialog, repeated);
    g_signal_emit_by_name(self, "progress-changed"); // the load waits for the person
    ScriptDialogShown(self, IsQuestion(dialog));
    if (IsQuestion(dialog))
        CloseQuestionShown(self);
    return TRUE;
}

// A new document is a new page: its dialogs show again, and its first one offers no blocking.
void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, TEdgeBrowser* self) {
    if (event != WEBKIT_LOAD_COMMITTED)
        return;
    self->engine->dialogsBlocked = false;
    self->engine->lastDialogClosed = 0;
    self->engine->pageOrigin = OriginOf(webkit_web_view_get_uri(view));
}

} // namespace

void WatchScriptDialogs(TEdgeBrowser* self) {
    g_signal_connect(self->engine->view, "script-dialog", G_CALLBACK(OnScriptDialog), self);
    g_signal_connect(self->engine->view, "load-changed", G_CALLBACK(OnLoadChanged), self);
}

bool ScriptQuestionOpen(const TEdgeBrowser* self) {
    auto* shown = self->engine->scriptDialog;
    return shown && IsQuestion(T_SCRIPT_DIALOG(shown)->dialog);
}

void CloseScriptDialog(TEdgeBrowser* self) {
    WebKitScriptDialog* dialog = TakeDown(self, nullptr);
    if (!dialog)
        return;
    bool question = IsQuestion(dialog);
    AnswerEngine(dialog, question, nullptr);
    if (question) {
        QuestionAnswered(self, true);
        CloseQuestionAnswered(self, true);
    }
}

void ForgetScriptDialog(TEdgeBrowser* self) {
    if (WebKitScriptDialog* dialog = TakeDown(self, nullptr))
        AnswerEngine(dialog, false, nullptr);
}

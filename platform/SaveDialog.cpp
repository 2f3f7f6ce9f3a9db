/*
 * Wraps a GtkFileChooserNative in a GObject whose settings come from its properties and from
 * Propose. Show builds a new chooser for each run, fills in its filters and any proposed folder
 * and name, and passes a heap-allocated Run to both the chooser's "response" handler and the
 * owner's "unrealize" handler. Whichever fires first calls Answer, which disconnects both, stores
 * the chosen path, destroys the chooser, frees the Run and calls done. Execute wraps Show in a
 * nested main loop for callers that need the answer before they go on.
 */
#include "platform/SaveDialog.h"

#include "platform/Application.h"

#include <functional>
#include <memory>
#include <span>
#include <utility>

struct SaveDialogSettings {
    std::string filter;
    // Counted from 1, in the order of the name-and-patterns pairs in filter.
    int filterIndex = 1;
    // Kept weak, so the dialog never keeps a window alive; Owner turns it into a real reference
    // for each run.
    GWeakRef transientFor;
    std::string fileName;
    // What the next run starts with, then forgotten.
    std::string proposedFolder, proposedName;
};

G_DEFINE_TYPE(TSaveDialog, t_save_dialog, G_TYPE_OBJECT)

enum { PROP_FILTER = 1, PROP_FILTER_INDEX, PROP_TRANSIENT_FOR };

namespace {

// "*.ext" becomes a suffix rule, which matches names in any letter case as the platform's own
// dialogs do; a glob would match only the case written.
void AddPatterns(GtkFileFilter* entry, const char* patterns) {
    // For "*.png;*.tar.*", "*.png" becomes the suffix "png", while "*.tar.*" still has a wildcard
    // after "*." and so stays a glob. Empty pieces are skipped.
    g_auto(GStrv) list = g_strsplit(patterns, ";", -1);
    for (std::string pattern : std::span(list, g_strv_length(list))) {
        std::string suffix = pattern.starts_with("*.") ? pattern.substr(2) : std::string();
        if (!suffix.empty() && suffix.find_first_of("*?[") == std::string::npos)
            gtk_file_filter_add_suffix(entry, suffix.c_str());
        else if (!pattern.empty())
            gtk_file_filter_add_pattern(entry, pattern.c_str());
    }
}

void AddFilters(GtkFileChooser* chooser, const std::string& filter, int selected) {
    g_auto(GStrv) parts = g_strsplit(filter.c_str(), "|", -1);
    guint count = g_strv_length(parts);
    // Parts come in name, patterns pairs: "PNG|*.png|JPEG|*.jpeg" splits into 4 parts and makes
    // entries 1 and 2. A final name with no patterns after it is ignored.
    for (guint i = 0; i + 1 < count; i += 2) {
        GtkFileFilter* entry = gtk_file_filter_new();
        gtk_file_filter_set_name(entry, parts[i]);
        AddPatterns(entry, parts[i + 1]);
        gtk_file_chooser_add_filter(chooser, entry);
        if (int(i / 2) + 1 == selected)
            gtk_file_chooser_set_filter(chooser, entry);
        // The chooser holds its own reference to the filter, so this one is dropped.
        g_object_unref(entry);
    }
}

// One showing of the dialog, until it is answered or its window goes away.
struct Run {
    TSaveDialog* dialog; // holds a reference
    GtkFileChooserNative* native;
    GtkWindow* owner; // holds a reference, or null
    gulong ownerClosed = 0;
    std::function<void(bool)> done;
};

// A new reference to the window the dialog belongs to, or null.
GtkWindow* Owner(SaveDialogSettings* settings) {
    // Both branches return an owned reference, which Answer releases.
    if (gpointer owner = g_weak_ref_get(&settings->transientFor))
        return GTK_WINDOW(owner);
    GtkWindow* main = Application->MainForm();
    return main ? GTK_WINDOW(g_object_ref(main)) : nullptr;
}

void Answer(Run* run, int response) {
    SaveDialogSettings* settings = run->dialog->settings;
    // Disconnecting first stops a later response or unrealize from reaching this Run after it is
    // deleted.
    g_signal_handlers_disconnect_by_data(run->native, run);
    if (run->owner) {
        g_signal_handler_disconnect(run->owner, run->ownerClosed);
        g_object_unref(run->owner);
    }
    if (response == GTK_RESPONSE_ACCEPT) {
        if (GFile* file = gtk_file_chooser_get_file(GTK_FILE_CHOOSER(run->native))) {
            if (char* path = g_file_get_path(file)) {
                settings->fileName = path;
                g_free(path);
            }
            g_object_unref(file);
        }
    }
    gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(run->native));
    g_object_unref(run->native);
    // Show cleared fileName, and it is set only on accept with a local path, so a cancel, or a
    // file with no local path, gives false.
    bool confirmed = !settings->fileName.empty();
    // done is moved out before the Run is freed. The dialog's reference is released only after the
    // call, so done can still read FileName.
    std::function<void(bool)> done = std::move(run->done);
    TSaveDialog* dialog = run->dialog;
    delete run;
    done(confirmed);
    g_object_unref(dialog);
}

void OnResponse(GtkNativeDialog*, int response, Run* run) { Answer(run, response); }

// Closing a window unrealizes it at once, while its disposal waits for the last reference.
void OnOwnerClosed(GtkWidget*, Run* run) {
    gtk_native_dialog_hide(GTK_NATIVE_DIALOG(run->native));
    Answer(run, GTK_RESPONSE_CANCEL);
}

} // namespace

void _TSaveDialog::Show(std::function<void(bool confirmed)> done) {
    // Cleared first, so a cancelled run never reports a name left from an earlier run.
    settings->fileName.clear();
    GtkWindow* owner = Owner(settings);
    // No title and, unless proposed, no starting folder of ours: the system's own apply.
    GtkFileChooserNative* native =
        gtk_file_chooser_native_new(nullptr, owner, GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
    AddFilters(chooser, settings->filter, settings->filterIndex);
    if (!settings->proposedFolder.empty()) {
        GFile* folder = g_file_new_for_path(settings->proposedFolder.c_str());
        gtk_file_chooser_set_current_folder(chooser, folder, nullptr);
        g_object_unref(folder);
    }
    if (!settings->proposedName.empty())
        gtk_file_chooser_set_current_name(chooser, settings->proposedName.c_str());
    settings->proposedFolder.clear();
    settings->proposedName.clear();

    // The window that owns this dialog may be closed while it shows.
    auto* run = new Run{T_SAVE_DIALOG(g_object_ref(this)), native, owner, 0, std::move(done)};
    // The Run holds references to the dialog and the owner, so both stay alive until Answer
    // releases them, even if the caller drops the dialog meanwhile.
    g_signal_connect(native, "response", G_CALLBACK(OnResponse), run);
    if (owner)
        run->ownerClosed = g_signal_connect(owner, "unrealize", G_CALLBACK(OnOwnerClosed), run);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
}

// The one place that waits for the answer: its callers need it before they go on.
bool _TSaveDialog::Execute() {
    struct Wait {
        GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
        bool answered = false;
        bool confirmed = false;
    };
    // Shared with the callback, so the state stays valid whichever side finishes last.
    auto wait = std::make_shared<Wait>();
    Show([wait](bool confirmed) {
        wait->answered = true;
        wait->confirmed = confirmed;
        g_main_loop_quit(wait->loop);
    });
    // done may already have run before the loop starts. A quit sent to a loop that is not yet
    // running does not stop a later run, so the flag is checked first.
    if (!wait->answered)
        g_main_loop_run(wait->loop);
    g_main_loop_unref(wait->loop);
    return wait->confirmed;
}

const std::string& _TSaveDialog::FileName() const { return settings->fileName; }

void _TSaveDialog::Propose(const std::string& folder, const std::string& name) {
    settings->proposedFolder = folder;
    settings->proposedName = name;
}

static void t_save_dialog_set_property(GObject* object, guint id, const GValue* value,
                                       GParamSpec* spec) {
    SaveDialogSettings* settings = T_SAVE_DIALOG(object)->settings;
    auto text = [&] {
        // A null string property becomes empty text.
        return std::string(g_value_get_string(value) ? g_value_get_string(value) : "");
    };
    switch (id) {
    case PROP_FILTER:
        settings->filter = text();
        break;
    case PROP_FILTER_INDEX:
        settings->filterIndex = g_value_get_int(value);
        break;
    case PROP_TRANSIENT_FOR:
        g_weak_ref_set(&settings->transientFor, g_value_get_object(value));
        break;
    default:
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
    }
}

static void t_save_dialog_init(TSaveDialog* self) {
    self->settings = new SaveDialogSettings;
    // The weak ref must be initialised before use, and it is cleared in finalize.
    g_weak_ref_init(&self->settings->transientFor, nullptr);
}

static void t_save_dialog_finalize(GObject* object) {
    TSaveDialog* self = T_SAVE_DIALOG(object);
    g_weak_ref_clear(&self->settings->transientFor);
    delete self->settings;
    G_OBJECT_CLASS(t_save_dialog_parent_class)->finalize(object);
}

static void t_save_dialog_class_init(TSaveDialogClass* klass) {
    GObjectClass* object_class = G_OBJECT_CLASS(klass);
    object_class->set_property = t_save_dialog_set_property;
    object_class->finalize = t_save_dialog_finalize;
    auto flags = GParamFlags(G_PARAM_WRITABLE | G_PARAM_STATIC_STRINGS);
    g_object_class_install_property(
        object_class, PROP_FILTER, g_param_spec_string("filter", nullptr, nullptr, nullptr, flags));
    g_object_class_install_property(
        object_class, PROP_FILTER_INDEX,
        g_param_spec_int("filter-index", nullptr, nullptr, 1, G_MAXINT, 1, flags));
    g_object_class_install_property(
        object_class, PROP_TRANSIENT_FOR,
        g_param_spec_object("transient-for", nullptr, nullptr, GTK_TYPE_WINDOW, flags));
}

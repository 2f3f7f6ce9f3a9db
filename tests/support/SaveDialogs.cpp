#include "tests/support/SaveDialogs.h"

#include "tests/support/MainLoop.h"
#include "tests/support/Widgets.h"

G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace {

std::string PathOf(GFile* file) {
    char* path = file ? g_file_get_path(file) : nullptr;
    std::string result = path ? path : "";
    g_free(path);
    return result;
}

// The chooser learns its starting folder after it has appeared; it is noted once known, or
// after a second without one.
bool FolderShown(GtkWindow* dialog) {
    GFile* folder = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(dialog));
    bool known = folder != nullptr;
    g_clear_object(&folder);
    auto polls = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(dialog), "polls")) + 1;
    g_object_set_data(G_OBJECT(dialog), "polls", GINT_TO_POINTER(polls));
    return known || polls > 20;
}

} // namespace

SaveDialogDriver::SaveDialogDriver(Input& input) : input_(input) {
    source_ = g_timeout_add(50, Poll, this);
}

SaveDialogDriver::~SaveDialogDriver() {
    g_source_remove(source_);
    g_clear_weak_pointer(&answered_);
    g_clear_weak_pointer(&question_);
}

void SaveDialogDriver::SaveAs(const std::string& folder, const std::string& name,
                              const std::string& filter) {
    answer_ = Answer::Save;
    folder_ = folder;
    name_ = name;
    filter_ = filter;
}

gboolean SaveDialogDriver::Poll(gpointer data) {
    auto* self = static_cast<SaveDialogDriver*>(data);
    GListModel* toplevels = gtk_window_get_toplevels();
    for (guint i = 0; i < g_list_model_get_n_items(toplevels); ++i) {
        auto* window = GTK_WINDOW(g_list_model_get_item(toplevels, i));
        bool handled = g_object_get_data(G_OBJECT(window), "answered") != nullptr;
        if (!handled && gtk_widget_get_mapped(GTK_WIDGET(window))) {
            GtkWindow* parent = gtk_window_get_transient_for(window);
            if (GTK_IS_FILE_CHOOSER_DIALOG(window) && FolderShown(window) &&
                (!self->answerWhen_ || self->answerWhen_())) {
                g_object_set_data(G_OBJECT(window), "answered", self);
                self->Answer(window);
            } else if (GTK_IS_MESSAGE_DIALOG(window) && GTK_IS_FILE_CHOOSER_DIALOG(parent)) {
                g_object_set_data(G_OBJECT(window), "answered", self);
                self->ConfirmReplace(window);
            }
        }
        g_object_unref(window);
    }
    self->AnswerAgainIfLost();
    self->ClickAgainIfLost();
    return G_SOURCE_CONTINUE;
}

// Under a loaded compositor a key now and then never reaches the dialog, which then waits for
// ever; it is answered again, as a user would press the key again.
void SaveDialogDriver::AnswerAgainIfLost() {
    const gint64 patience = 5 * G_USEC_PER_SEC;
    if (!answered_ || given_ == Answer::CloseOwner || retries_ >= 3 ||
        g_get_monotonic_time() - answeredAt_ < patience ||
        !gtk_widget_get_mapped(GTK_WIDGET(answered_)) || !gtk_window_is_active(answered_))
        return;
    ++retries_;
    Respond(answered_, given_);
}

void SaveDialogDriver::Answer(GtkWindow* dialog) {
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    Seen seen{};
    const char* title = gtk_window_get_title(dialog);
    seen.title = title ? title : "";
    GListModel* filters = gtk_file_chooser_get_filters(chooser);
    for (guint i = 0; i < g_list_model_get_n_items(filters); ++i) {
        auto* filter = GTK_FILE_FILTER(g_list_model_get_item(filters, i));
        seen.filters.push_back(gtk_file_filter_get_name(filter));
        g_object_unref(filter);
    }
    g_object_unref(filters);
    if (GtkFileFilter* selected = gtk_file_chooser_get_filter(chooser))
        seen.selectedFilter = gtk_file_filter_get_name(selected);
    GFile* folder = gtk_file_chooser_get_current_folder(chooser);
    seen.folder = PathOf(folder);
    g_clear_object(&folder);
    char* name = gtk_file_chooser_get_current_name(chooser);
    seen.name = name ? name : "";
    g_free(name);
    seen.modal = gtk_window_get_modal(dialog);
    seen.transientFor = gtk_window_get_transient_for(dialog);
    seen_.push_back(seen);

    g_set_weak_pointer(&answered_, dialog);
    given_ = answer_;
    retries_ = 0;
    answer_ = Answer::Cancel;
    Respond(dialog, given_);
}

void SaveDialogDriver::Respond(GtkWindow* dialog, enum Answer answer) {
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    input_.Focus(dialog);
    switch (answer) {
    case Answer::Cancel:
        input_.Key("Escape");
        break;
    case Answer::CloseOwner:
        gtk_window_destroy(gtk_window_get_transient_for(dialog));
        break;
    case Answer::Save: {
        // Going to a folder and choosing a filter entry take several clicks in the dialog; the
        // chooser's own calls land in the same state.
        GFile* target = g_file_new_for_path(folder_.c_str());
        gtk_file_chooser_set_current_folder(chooser, target, nullptr);
        g_object_unref(target);
        GListModel* entries = gtk_file_chooser_get_filters(chooser);
        for (guint i = 0; i < g_list_model_get_n_items(entries); ++i) {
            auto* filter = GTK_FILE_FILTER(g_list_model_get_item(entries, i));
            if (filter_ == gtk_file_filter_get_name(filter))
                gtk_file_chooser_set_filter(chooser, filter);
            g_object_unref(filter);
        }
        g_object_unref(entries);
        // A proposed name is replaced as a user does it: all of it selected, then typed over.
        if (!name_.empty()) {
            input_.Key("a", {"Control_L"});
            input_.Type(name_);
        }
        input_.Key("Return");
        break;
    }
    }
    answeredAt_ = g_get_monotonic_time();
}

void SaveDialogDriver::ConfirmReplace(GtkWindow* question) {
    ++replaceQuestions_;
    g_set_weak_pointer(&question_, question);
    questionRetries_ = 0;
    ClickReplace(question);
}

void SaveDialogDriver::ClickReplace(GtkWindow* question) {
    input_.Focus(question);
    GtkWidget* replace = FindButton(GTK_WIDGET(question), "_Replace");
    // A button is clicked once it has its place: a question just shown may still be laid out.
    if (replace &&
        RunUntil(
            [&] { return gtk_widget_get_mapped(replace) && gtk_widget_get_width(replace) > 0; }, 5))
        input_.Click(replace);
    clickedAt_ = g_get_monotonic_time();
}

// A question still open some time after its click, the click lost on the way, is clicked again,
// as a user would.
void SaveDialogDriver::ClickAgainIfLost() {
    if (!question_ || questionRetries_ >= 3 || !gtk_widget_get_mapped(GTK_WIDGET(question_)) ||
        g_get_monotonic_time() - clickedAt_ < 3 * G_USEC_PER_SEC)
        return;
    ++questionRetries_;
    ClickReplace(question_);
}

G_GNUC_END_IGNORE_DEPRECATIONS

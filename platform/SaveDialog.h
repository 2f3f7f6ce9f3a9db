#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

// The system's file-save dialog, built anew at every Execute so that nothing of an earlier run
// (folder, name, filter) is remembered. GTK asks before a confirmed name replaces a file.
//
// Properties, set in the form definition: "filter" (pairs of a name and its patterns, all
// separated by "|", patterns of one entry by ";", as in "PNG|*.png|JPEG|*.jpeg"), "filter-index"
// (the entry selected at first, counted from 1) and "transient-for" (the window the dialog is
// modal to, not owned; the application's main window when unset). The dialog has no title and
// no starting folder of its own, unless one run is given them by Propose.
G_BEGIN_DECLS
#define T_TYPE_SAVE_DIALOG (t_save_dialog_get_type())
G_DECLARE_FINAL_TYPE(TSaveDialog, t_save_dialog, T, SAVE_DIALOG, GObject)
G_END_DECLS

struct SaveDialogSettings;

struct _TSaveDialog {
    GObject parent_instance;
    SaveDialogSettings* settings; // C++ state; the instance itself is C memory

    // Runs the dialog modal to its window; true when the user confirms a name. A dialog whose
    // window goes away meanwhile counts as cancelled. Everything the main loop runs meanwhile
    // goes on, so its caller must find its own state again after the call.
    bool Execute();
    // Shows the dialog modal to its window and returns at once; done is called once, with
    // whether the user confirmed a name (then in FileName), or false when the dialog's window
    // went away meanwhile.
    void Show(std::function<void(bool confirmed)> done);
    // A starting folder and a proposed name for the next Execute only; later runs start as the
    // system's own dialog does again.
    void Propose(const std::string& folder, const std::string& name);
    // The confirmed file's full path exactly as the chooser returned it: no extension is added.
    const std::string& FileName() const;
};

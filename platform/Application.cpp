#include "platform/Application.h"

#include "platform/Dialogs.h"
#include "platform/RenderingPath.h"

extern "C" void velmo_register_resource(void);

static TApplication theApplication;
TApplication* Application = &theApplication;

void TApplication::Initialize() {
    ChooseRenderingPath();
    gtk_init();
    static bool registered = false;
    if (!registered) {
        velmo_register_resource();
        registered = true;
        // The icon travels inside the executable, so the window has it whether installed or
        // run from the build tree.
        GtkIconTheme* icons = gtk_icon_theme_get_for_display(gdk_display_get_default());
        gtk_icon_theme_add_resource_path(icons, "/org/velmo/Velmo/icons");
        gtk_window_set_default_icon_name(VELMO_APP_ID);
    }
    // Every start opens its own window, so no single-instance registration is wanted.
    if (!app_)
        app_ = gtk_application_new(VELMO_APP_ID, G_APPLICATION_NON_UNIQUE);
}

void TApplication::SetTitle(const std::string& title) {
    title_ = title;
    g_set_application_name(title_.c_str());
}

void TApplication::AddForm(GtkWindow* form) {
    if (mainForm_)
        return;
    mainForm_ = form;
    // A message box may still come after the window has gone (a capture finishing late).
    g_object_add_weak_pointer(G_OBJECT(form), reinterpret_cast<gpointer*>(&mainForm_));
}

void TApplication::Run() {
    if (!mainForm_)
        return;
    g_signal_connect(app_, "activate", G_CALLBACK(+[](GtkApplication* app, gpointer form) {
                         gtk_application_add_window(app, GTK_WINDOW(form));
                         gtk_window_present(GTK_WINDOW(form));
                     }),
                     mainForm_);
    // No arguments are handed on: the program reads no command line.
    g_application_run(G_APPLICATION(app_), 0, nullptr);
}

void TApplication::HandleException(const std::exception& error) {
    MessageBox(error.what(), GTK_MESSAGE_ERROR);
}

void TApplication::HandleException() { MessageBox("Unknown error", GTK_MESSAGE_ERROR); }

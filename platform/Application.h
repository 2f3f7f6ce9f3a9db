#pragma once

#include <gtk/gtk.h>

#include <exception>
#include <string>

// The process's application object: owns the main window and runs the event loop.
class TApplication {
  public:
    void Initialize();

    // The window manager gives every toplevel its own taskbar entry, so this only records
    // the request; it is kept because start-up states it.
    bool MainFormOnTaskBar = false;

    void SetTitle(const std::string& title);
    const std::string& Title() const { return title_; }

    // Creates a form and, the first time, makes it the main form.
    template <typename Form> void CreateForm(Form*& reference) {
        reference = Form::Create();
        AddForm(GTK_WINDOW(reference));
    }
    GtkWindow* MainForm() const { return mainForm_; }

    // Shows the main form and runs the loop until it is closed.
    void Run();

    // What escapes an event handler is shown in a message box and the loop goes on.
    void HandleException(const std::exception& error);
    void HandleException();

  private:
    void AddForm(GtkWindow* form);

    GtkApplication* app_ = nullptr;
    GtkWindow* mainForm_ = nullptr;
    std::string title_;
};

extern TApplication* Application;

// Runs an event handler body, routing anything it throws to the application's handler.
template <typename Body> void Guarded(Body&& body) {
    try {
        body();
    } catch (const std::exception& error) {
        Application->HandleException(error);
    } catch (...) {
        Application->HandleException();
    }
}

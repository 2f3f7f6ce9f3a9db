/*
 * Initialises the application, creates its main form, then runs the event loop until that form
 * closes.
 */
#include "platform/Application.h"
#include "platform/StyleManager.h"
#include "window/Unit1.h"

int main() {
    Application->Initialize();
    Application->MainFormOnTaskBar = true;
    TStyleManager::TrySetStyle("Carbon", true);
    Application->SetTitle("Velmo?");
    Application->CreateForm(Form1);
    Application->Run();
    return 0;
}

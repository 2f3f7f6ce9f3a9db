#pragma once

#include <gtk/gtk.h>

#include <string>

// Runs a script in the engine's web view and waits at most the given seconds for its value.
// Each answers whether the value came in time; the value is written only when the script gave
// one, so what the caller put there before stands for a script that failed or never answered.
bool EvaluateToText(GtkWidget* view, const char* script, std::string& text, double seconds);
bool EvaluateToNumber(GtkWidget* view, const char* script, double& number, double seconds);

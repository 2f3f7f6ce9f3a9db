/*
 * Checks pieces of start-up: how the style manager picks a look and reports an unknown style, how
 * an exception escaping a handler run through Guarded is reported, and the main window's first
 * state. Message boxes are watched through MessageBoxWatcher, and the main loop runs until they
 * have appeared and closed.
 */
#include "platform/Application.h"
#include "platform/StyleManager.h"
#include "tests/support/MainLoop.h"
#include "tests/support/MessageBoxes.h"
#include "window/Unit1.h"

#include <gtest/gtest.h>

TEST(Style, CarbonIsPackagedAndDark) {
    // The second argument decides whether a failure is reported in a message box, as the two
    // Nonesuch tests show.
    EXPECT_TRUE(TStyleManager::TrySetStyle("Carbon", true));
    EXPECT_EQ(TStyleManager::ActiveStyleName(), "Carbon");
    gboolean dark = FALSE;
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
    EXPECT_TRUE(dark);
}

TEST(Style, NamesMatchWithoutRegardToCase) {
    EXPECT_TRUE(TStyleManager::TrySetStyle("cArBoN", false));
}

TEST(Style, MissingStyleIsReportedOnceAndTheLookStays) {
    ASSERT_TRUE(TStyleManager::TrySetStyle("Carbon", false));
    MessageBoxWatcher boxes;
    EXPECT_FALSE(TStyleManager::TrySetStyle("Nonesuch", true));
    // Waits until a box has appeared and closed again, so the count below sees every box the
    // failure produced.
    ASSERT_TRUE(RunUntil([&] { return !boxes.Shown().empty() && !boxes.AnyOpen(); }));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "Style 'Nonesuch' not found");
    EXPECT_EQ(boxes.Shown()[0].title, "Velmo?");
    EXPECT_EQ(TStyleManager::ActiveStyleName(), "Carbon");
}

TEST(Style, MissingStyleIsSilentWhenNoDialogIsWanted) {
    MessageBoxWatcher boxes;
    EXPECT_FALSE(TStyleManager::TrySetStyle("Nonesuch", false));
    RunFor(0.2);
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST(Style, SystemLookIsAlwaysLoaded) {
    // Windows must load and clear the dark preference. The test then puts Carbon back for the
    // tests that follow.
    EXPECT_TRUE(TStyleManager::TrySetStyle("Windows", false));
    gboolean dark = TRUE;
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
    EXPECT_FALSE(dark);
    EXPECT_TRUE(TStyleManager::TrySetStyle("Carbon", false));
}

TEST(Exceptions, EscapingAHandlerIsShownAndTheProgramGoesOn) {
    MessageBoxWatcher boxes;
    Guarded([] { throw std::runtime_error("Something broke"); });
    ASSERT_TRUE(RunUntil([&] { return !boxes.Shown().empty() && !boxes.AnyOpen(); }));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "Something broke");
    EXPECT_EQ(boxes.Shown()[0].title, "Velmo?");
}

TEST(MainWindow, StartsAsTheFormDefinitionSays) {
    TForm1* form = TForm1::Create();
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(form)), "Velmo?");
    EXPECT_STREQ(gtk_editable_get_text(GTK_EDITABLE(form->eAdresse)), "");
    EXPECT_STREQ(gtk_label_get_text(form->lblZoom), "100 %");
    int width = 0, height = 0;
    gtk_window_get_default_size(GTK_WINDOW(form), &width, &height);
    EXPECT_EQ(width, 704);
    EXPECT_EQ(height, 455);
    EXPECT_EQ(form->EdgeBrowser->State(), TBrowserState::NotCreated) << "nothing before it shows";
    gtk_window_destroy(GTK_WINDOW(form));
}

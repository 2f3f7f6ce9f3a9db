#pragma once

#include "tests/support/Input.h"
#include "tests/support/MainLoop.h"
#include "tests/support/TestServer.h"
#include "window/Unit1.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A fresh main window per test, a local web server per test suite, and a record of every
// navigation the web view reports as completed.
class FormFixture : public ::testing::Test {
  public:
    static TestServer* server;

  protected:
    struct Completion {
        bool isSuccess;
        int webErrorStatus;
        std::string address; // what the address box showed right after
        std::string caption; // what the caption showed right after
    };

    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Shows the window, which navigates to the start page, and waits for that to complete.
    void ShowAndSettle();
    bool WaitForCompletions(size_t count, double seconds = 15);
    // Navigates as a user would: types into the address box and presses Return.
    void Go(const std::string& address);

    std::string Address() const;
    std::string Caption() const;
    // The engine's own view inside EdgeBrowser.
    GtkWidget* PageView() const;
    // The number a script gives when run in the page, or -1.
    double Evaluate(const char* script);
    // The page's own width in CSS pixels, as a script in it sees it.
    double InnerWidth() { return Evaluate("innerWidth"); }
    // Waits until the page has laid itself out at the given zoom, and checks it did.
    void ExpectPageWidth(double zoom, const std::string& step);

    TForm1* form = nullptr;
    std::vector<Completion> completions;
    Input* input = nullptr;
};

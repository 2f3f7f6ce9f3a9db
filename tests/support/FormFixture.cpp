#include "tests/support/FormFixture.h"

#include "tests/support/PageScript.h"

#include <cmath>

TestServer* FormFixture::server = nullptr;

void FormFixture::SetUpTestSuite() { server = new TestServer; }

void FormFixture::TearDownTestSuite() {
    delete server;
    server = nullptr;
}

void FormFixture::SetUp() {
    form = TForm1::Create();
    Form1 = form;
    input = Input::ForDisplay().release();
    g_signal_connect_after(
        form->EdgeBrowser, "navigation-completed",
        G_CALLBACK(+[](TEdgeBrowser*, gboolean isSuccess, int status, FormFixture* self) {
            // A browser still held by the engine's answers may complete after a test closed its
            // window; there is no box or caption to read then.
            if (!self->form) {
                self->completions.push_back({bool(isSuccess), status, {}, {}});
                return;
            }
            self->completions.push_back(
                {bool(isSuccess), status, self->Address(), self->Caption()});
        }),
        this);
}

void FormFixture::TearDown() {
    delete input;
    if (form) // a test that closed the window itself clears it
        gtk_window_destroy(GTK_WINDOW(form));
    RunFor(0.05);
}

void FormFixture::ShowAndSettle() {
    gtk_window_present(GTK_WINDOW(form));
    // The start page waits for a name lookup, which a loaded machine can make slow.
    ASSERT_TRUE(WaitForCompletions(1, 40)) << "the start page never completed";
    input->Focus(GTK_WINDOW(form));
}

bool FormFixture::WaitForCompletions(size_t count, double seconds) {
    return RunUntil([&] { return completions.size() >= count; }, seconds);
}

void FormFixture::Go(const std::string& address) {
    gtk_editable_set_text(GTK_EDITABLE(form->eAdresse), address.c_str());
    gtk_widget_grab_focus(GTK_WIDGET(form->eAdresse));
    input->Key("Return");
}

std::string FormFixture::Address() const {
    return gtk_editable_get_text(GTK_EDITABLE(form->eAdresse));
}

std::string FormFixture::Caption() const {
    const char* title = gtk_window_get_title(GTK_WINDOW(form));
    return title ? title : "";
}

GtkWidget* FormFixture::PageView() const {
    return gtk_widget_get_first_child(GTK_WIDGET(form->EdgeBrowser));
}

double FormFixture::Evaluate(const char* script) {
    double value = -1;
    EXPECT_TRUE(EvaluateToNumber(PageView(), script, value, 15)) << script;
    return value;
}

void FormFixture::ExpectPageWidth(double zoom, const std::string& step) {
    double expected = gtk_widget_get_width(GTK_WIDGET(form->EdgeBrowser)) / zoom;
    double width = -1;
    RunUntil([&] { return std::fabs((width = InnerWidth()) - expected) <= 1.0; }, 5);
    EXPECT_NEAR(width, expected, 1.0) << step;
}

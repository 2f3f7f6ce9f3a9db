#include "tests/support/FormFixture.h"

#include <webkit/webkit.h>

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
    struct Result {
        double value = -1;
        bool done = false;
    };
    auto* result = new Result; // left to the callback when the wait runs out
    webkit_web_view_evaluate_javascript(
        WEBKIT_WEB_VIEW(PageView()), script, -1, nullptr, nullptr, nullptr,
        +[](GObject* view, GAsyncResult* async, gpointer data) {
            auto* result = static_cast<Result*>(data);
            if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view),
                                                                             async, nullptr)) {
                result->value = jsc_value_to_double(value);
                g_object_unref(value);
            }
            result->done = true;
        },
        result);
    EXPECT_TRUE(RunUntil([&] { return result->done; })) << script;
    double value = result->value;
    if (result->done)
        delete result;
    return value;
}

void FormFixture::ExpectPageWidth(double zoom, const std::string& step) {
    double expected = gtk_widget_get_width(GTK_WIDGET(form->EdgeBrowser)) / zoom;
    double width = -1;
    RunUntil([&] { return std::fabs((width = InnerWidth()) - expected) <= 1.0; }, 5);
    EXPECT_NEAR(width, expected, 1.0) << step;
}

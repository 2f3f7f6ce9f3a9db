#include "tests/support/PageScript.h"

#include "tests/support/MainLoop.h"

#include <webkit/webkit.h>

#include <functional>

namespace {

// Runs the script and hands its value to read, unless the wait ran out first: then the caller
// has gone, and the answer that comes later is only let go.
bool Evaluate(GtkWidget* view, const char* script, double seconds,
              std::function<void(JSCValue*)> read) {
    struct Pending {
        std::function<void(JSCValue*)> read;
        bool done = false;
        bool abandoned = false;
    };
    auto* pending = new Pending{std::move(read)};
    webkit_web_view_evaluate_javascript(
        WEBKIT_WEB_VIEW(view), script, -1, nullptr, nullptr, nullptr,
        +[](GObject* view, GAsyncResult* async, gpointer data) {
            auto* pending = static_cast<Pending*>(data);
            JSCValue* value =
                webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), async, nullptr);
            if (pending->abandoned) {
                delete pending;
            } else {
                if (value)
                    pending->read(value);
                pending->done = true;
            }
            g_clear_object(&value);
        },
        pending);
    bool done = RunUntil([&] { return pending->done; }, seconds);
    if (done)
        delete pending;
    else
        pending->abandoned = true; // the callback lets it go
    return done;
}

} // namespace

bool EvaluateToText(GtkWidget* view, const char* script, std::string& text, double seconds) {
    return Evaluate(view, script, seconds, [&text](JSCValue* value) {
        char* chars = jsc_value_to_string(value);
        text = chars;
        g_free(chars);
    });
}

bool EvaluateToNumber(GtkWidget* view, const char* script, double& number, double seconds) {
    return Evaluate(view, script, seconds,
                    [&number](JSCValue* value) { number = jsc_value_to_double(value); });
}

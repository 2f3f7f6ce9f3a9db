#include "window/Unit1.h"

#include "platform/Application.h"
#include "platform/SysUtils.h"

TForm1* Form1 = nullptr;

const char* const StartPage = VELMO_START_PAGE;
const char* const HomePage = VELMO_HOME_PAGE;
static const char* const CaptionPrefix = "Velmo? + ";
// The mouse's side buttons, as the X server numbers them.
static constexpr unsigned mbBack = 8, mbForward = 9;

G_DEFINE_TYPE(TForm1, tform1, GTK_TYPE_APPLICATION_WINDOW)

TForm1* TForm1::Create() { return T_FORM1(g_object_new(T_TYPE_FORM1, nullptr)); }

void TForm1::FormShow(GObject*) { EdgeBrowser->Navigate(StartPage); }

void TForm1::actGoExecute(GObject*) {
    EdgeBrowser->Navigate(gtk_editable_get_text(GTK_EDITABLE(eAdresse)));
}

void TForm1::eAdresseKeyDown(GObject* Sender, TKeyCode& Key, TShiftState) {
    if (Key == VK_RETURN)
        actGoExecute(Sender);
}

void TForm1::actBackExecute(GObject*) { EdgeBrowser->GoBack(); }

void TForm1::actForwardExecute(GObject*) { EdgeBrowser->GoForward(); }

void TForm1::actRefreshExecute(GObject*) { EdgeBrowser->Refresh(); }

void TForm1::tbZoomChange(GObject*) {
    EdgeBrowser->SetZoomFactor(Position(tbZoom) / 10.0);
    int percent = Position(tbZoom) * 10;
    gtk_label_set_text(lblZoom, (IntToStr(percent) + " %").c_str());
}

void TForm1::imgPhotoClick(GObject*) {
    if (!SaveDialog1->Execute())
        return;
    std::string extension = AnsiLowerCase(ExtractFileExt(SaveDialog1->FileName()));
    TPreviewFormat format = extension == ".png" ? TPreviewFormat::PNG : TPreviewFormat::JPEG;
    EdgeBrowser->CapturePreview(SaveDialog1->FileName(), format);
}

void TForm1::imgHTMLClick(GObject*) { EdgeBrowser->Navigate(HomePage); }

// The address box shows how far the page or a download has come, as GNOME's browsers do.
void TForm1::EdgeBrowserProgressChanged(GObject*) {
    gtk_entry_set_progress_fraction(eAdresse, EdgeBrowser->Progress());
    // Escape stops a load; with nothing loading it goes on to the page and its dialogs.
    gtk_widget_action_set_enabled(GTK_WIDGET(this), "form.stop", EdgeBrowser->IsLoading());
}

void TForm1::actFocusAddressExecute(GObject*) {
    gtk_widget_grab_focus(GTK_WIDGET(eAdresse));
    gtk_editable_select_region(GTK_EDITABLE(eAdresse), 0, -1);
}

void TForm1::actRefreshBypassingCacheExecute(GObject*) { EdgeBrowser->RefreshBypassingCache(); }

void TForm1::actStopExecute(GObject*) { EdgeBrowser->Stop(); }

// The zoom commands move the slider, which zooms the page through tbZoomChange.
void TForm1::actZoomInExecute(GObject*) { SetPosition(tbZoom, Position(tbZoom) + 1); }

void TForm1::actZoomOutExecute(GObject*) { SetPosition(tbZoom, Position(tbZoom) - 1); }

void TForm1::actZoomResetExecute(GObject*) { SetPosition(tbZoom, 10); }

// The mouse's own back and forward buttons, anywhere over the window.
void TForm1::FormMouseDown(GObject* Sender, unsigned Button, bool& Handled) {
    Handled = Button == mbBack || Button == mbForward;
    if (Button == mbBack)
        actBackExecute(Sender);
    else if (Button == mbForward)
        actForwardExecute(Sender);
}

// Ctrl with the wheel zooms; the plain wheel goes on to scroll what is under the pointer.
void TForm1::FormMouseWheel(GObject* Sender, TShiftState Shift, int WheelDelta, bool& Handled) {
    Handled = Shift == ssCtrl && WheelDelta != 0;
    if (Handled && WheelDelta > 0)
        actZoomInExecute(Sender);
    else if (Handled)
        actZoomOutExecute(Sender);
}

void TForm1::actCloseExecute(GObject*) { gtk_window_close(GTK_WINDOW(this)); }

// However the window is closed, the page is asked first: it may ask the person to stay.
void TForm1::FormCloseQuery(GObject*, bool& CanClose) { CanClose = EdgeBrowser->TryClose(); }

void TForm1::EdgeBrowserCloseAllowed(GObject*) { gtk_window_destroy(GTK_WINDOW(this)); }

void TForm1::EdgeBrowserNavigationCompleted(GObject*, bool, int) {
    gtk_editable_set_text(GTK_EDITABLE(eAdresse), EdgeBrowser->LocationURL().c_str());
    std::string title = EdgeBrowser->DocumentTitle();
    gtk_window_set_title(GTK_WINDOW(this), (CaptionPrefix + title).c_str());
}

// The form definition connects each event to the callback of the same name; these hand it to
// the handler with the arguments the handler is written against.
namespace {

template <void (TForm1::*Handler)(GObject*)> void Event(TForm1* self, GObject* sender) {
    Guarded([&] { (self->*Handler)(sender); });
}

gboolean KeyDown(TForm1* self, guint keyval, guint, GdkModifierType state, GObject* sender) {
    Guarded([&] {
        TKeyCode key = KeyCodeFromKeyval(keyval);
        self->eAdresseKeyDown(sender, key, ShiftStateFromModifiers(state));
    });
    return FALSE; // the key goes on to the address box
}

// A command of the window's action group, run by its accelerators in the form definition.
template <void (TForm1::*Handler)(GObject*)> void Action(GtkWidget* self, const char*, GVariant*) {
    Guarded([&] { (T_FORM1(self)->*Handler)(G_OBJECT(self)); });
}

void MouseDown(TForm1* self, int, double, double, GtkGesture* gesture) {
    bool handled = false;
    Guarded([&] {
        unsigned button = gtk_gesture_single_get_current_button(GTK_GESTURE_SINGLE(gesture));
        self->FormMouseDown(G_OBJECT(gesture), button, handled);
    });
    // The page sees nothing of a button that has navigated; every other button goes on.
    gtk_gesture_set_state(gesture,
                          handled ? GTK_EVENT_SEQUENCE_CLAIMED : GTK_EVENT_SEQUENCE_DENIED);
}

gboolean MouseWheel(TForm1* self, double, double dy, GtkEventController* controller) {
    bool handled = false;
    Guarded([&] {
        TShiftState shift =
            ShiftStateFromModifiers(gtk_event_controller_get_current_event_state(controller));
        // The wheel turned away from the user (up) gives a negative dy and a positive delta.
        int delta = dy < 0 ? 1 : dy > 0 ? -1 : 0;
        self->FormMouseWheel(G_OBJECT(controller), shift, delta, handled);
    });
    return handled;
}

gboolean CloseRequest(TForm1* self, GObject* sender) {
    bool canClose = true;
    Guarded([&] { self->FormCloseQuery(sender, canClose); });
    return !canClose;
}

void NavigationCompleted(TForm1* self, gboolean isSuccess, int webErrorStatus, GObject* sender) {
    Guarded([&] { self->EdgeBrowserNavigationCompleted(sender, isSuccess, webErrorStatus); });
}

void LoadFormStyle(GtkWidget* form) {
    static GtkCssProvider* provider = nullptr;
    if (provider)
        return;
    provider = gtk_css_provider_new();
    gtk_css_provider_load_from_resource(provider, "/org/velmo/Velmo/window/Unit1.css");
    gtk_style_context_add_provider_for_display(gtk_widget_get_display(form),
                                               GTK_STYLE_PROVIDER(provider),
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

// Where the window draws its own title bar (on a Wayland desktop), the bar sits inside the
// window's size; the client area below it keeps its designed size, as under a window manager's
// frame.
void KeepClientAreaBelowTitleBar(GtkWidget* form) {
    for (GtkWidget* child = gtk_widget_get_first_child(form); child;
         child = gtk_widget_get_next_sibling(child)) {
        if (!gtk_widget_has_css_class(child, "titlebar"))
            continue;
        int titleBar = 0, width = 0, height = 0;
        gtk_widget_measure(child, GTK_ORIENTATION_VERTICAL, -1, nullptr, &titleBar, nullptr,
                           nullptr);
        gtk_window_get_default_size(GTK_WINDOW(form), &width, &height);
        if (height > 0)
            gtk_window_set_default_size(GTK_WINDOW(form), width, height + titleBar);
    }
}

} // namespace

static void tform1_init(TForm1* self) { LoadFormStyle(GTK_WIDGET(self)); }

// The form definition is applied once construction is done: GObject sets every construct
// property of the window (among them "maximized") to its default after instance init, which
// would undo what the definition says.
static void tform1_constructed(GObject* object) {
    G_OBJECT_CLASS(tform1_parent_class)->constructed(object);
    gtk_widget_init_template(GTK_WIDGET(object));
    g_signal_connect(object, "realize", G_CALLBACK(KeepClientAreaBelowTitleBar), nullptr);
}

static void tform1_dispose(GObject* object) {
    gtk_widget_dispose_template(GTK_WIDGET(object), T_TYPE_FORM1);
    if (Form1 == T_FORM1(object))
        Form1 = nullptr;
    G_OBJECT_CLASS(tform1_parent_class)->dispose(object);
}

#define BIND_CHILD(name)                                                                           \
    gtk_widget_class_bind_template_child_full(widget_class, #name, FALSE,                          \
                                              G_STRUCT_OFFSET(TForm1, name))
#define BIND_EVENT(name)                                                                           \
    gtk_widget_class_bind_template_callback_full(widget_class, #name,                              \
                                                 G_CALLBACK((Event<&TForm1::name>)))

static void tform1_class_init(TForm1Class* klass) {
    G_OBJECT_CLASS(klass)->constructed = tform1_constructed;
    G_OBJECT_CLASS(klass)->dispose = tform1_dispose;
    GtkWidgetClass* widget_class = GTK_WIDGET_CLASS(klass);
    g_type_ensure(T_TYPE_IMAGE);
    g_type_ensure(T_TYPE_TRACK_BAR);
    g_type_ensure(T_TYPE_EDGE_BROWSER);
    g_type_ensure(T_TYPE_SAVE_DIALOG);
    gtk_widget_class_set_template_from_resource(widget_class, "/org/velmo/Velmo/window/Unit1.ui");

    BIND_CHILD(pnlBarreAdresse);
    BIND_CHILD(eAdresse);
    BIND_CHILD(imgGo);
    BIND_CHILD(imgBack);
    BIND_CHILD(imgForward);
    BIND_CHILD(imgRefresh);
    BIND_CHILD(tbZoom);
    BIND_CHILD(pnlZoom);
    BIND_CHILD(lblZoom);
    BIND_CHILD(imgPhoto);
    BIND_CHILD(SaveDialog1);
    BIND_CHILD(imgHTML);
    BIND_CHILD(EdgeBrowser);

    BIND_EVENT(actGoExecute);
    gtk_widget_class_bind_template_callback_full(widget_class, "eAdresseKeyDown",
                                                 G_CALLBACK(KeyDown));
    BIND_EVENT(actBackExecute);
    gtk_widget_class_bind_template_callback_full(widget_class, "EdgeBrowserNavigationCompleted",
                                                 G_CALLBACK(NavigationCompleted));
    BIND_EVENT(actForwardExecute);
    BIND_EVENT(actRefreshExecute);
    BIND_EVENT(tbZoomChange);
    BIND_EVENT(FormShow);
    BIND_EVENT(imgPhotoClick);
    BIND_EVENT(imgHTMLClick);
    BIND_EVENT(EdgeBrowserProgressChanged);
    BIND_EVENT(EdgeBrowserCloseAllowed);
    gtk_widget_class_bind_template_callback_full(widget_class, "FormCloseQuery",
                                                 G_CALLBACK(CloseRequest));
    gtk_widget_class_bind_template_callback_full(widget_class, "FormMouseDown",
                                                 G_CALLBACK(MouseDown));
    gtk_widget_class_bind_template_callback_full(widget_class, "FormMouseWheel",
                                                 G_CALLBACK(MouseWheel));

    // The window's commands; their keys are declared with the layout in the form definition.
    auto install = [&](const char* name, GtkWidgetActionActivateFunc activate) {
        gtk_widget_class_install_action(widget_class, name, nullptr, activate);
    };
    install("form.focus-address", Action<&TForm1::actFocusAddressExecute>);
    install("form.back", Action<&TForm1::actBackExecute>);
    install("form.forward", Action<&TForm1::actForwardExecute>);
    install("form.refresh", Action<&TForm1::actRefreshExecute>);
    install("form.refresh-bypassing-cache", Action<&TForm1::actRefreshBypassingCacheExecute>);
    install("form.stop", Action<&TForm1::actStopExecute>);
    install("form.zoom-in", Action<&TForm1::actZoomInExecute>);
    install("form.zoom-out", Action<&TForm1::actZoomOutExecute>);
    install("form.zoom-reset", Action<&TForm1::actZoomResetExecute>);
    install("form.close", Action<&TForm1::actCloseExecute>);
}

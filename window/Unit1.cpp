#include "window/Unit1.h"

#include "platform/Application.h"
#include "platform/SysUtils.h"

TForm1* Form1 = nullptr;

const char* const StartPage = VELMO_START_PAGE;
const char* const HomePage = VELMO_HOME_PAGE;
static const char* const CaptionPrefix = "Velmo? + ";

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

static void tform1_init(TForm1* self) {
    LoadFormStyle(GTK_WIDGET(self));
    gtk_widget_init_template(GTK_WIDGET(self));
    g_signal_connect(self, "realize", G_CALLBACK(KeepClientAreaBelowTitleBar), nullptr);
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
}

#include "window/Unit1.h"

#include "platform/Application.h"
#include "platform/SysUtils.h"

#include <string>
#include <utility>
#include <vector>

TForm1* Form1 = nullptr;

const char* const StartPage = VELMO_START_PAGE;
const char* const HomePage = VELMO_HOME_PAGE;

static const char* const CaptionPrefix = "Velmo? + ";
static constexpr unsigned FullscreenNoticeSeconds = 3;
// The mouse's side buttons, as the X server numbers them.
static constexpr unsigned mbBack = 8, mbForward = 9;

G_DEFINE_TYPE(TForm1, tform1, GTK_TYPE_APPLICATION_WINDOW)

// Lets the history menu go, if one is open.
static void ClosePopupMenu(TForm1* self) {
    if (GtkWidget* menu = std::exchange(self->pmHistory, nullptr))
        gtk_widget_unparent(menu);
}

// A closed history menu is let go once the item chosen in it has run, unless another has
// taken its place meanwhile (a menu that shows).
static void HistoryMenuClosed(GtkWidget*, TForm1* self) {
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer form) -> gboolean {
            TForm1* self = T_FORM1(form);
            if (self->pmHistory && !gtk_widget_get_visible(self->pmHistory))
                ClosePopupMenu(self);
            return G_SOURCE_REMOVE;
        },
        g_object_ref(self), g_object_unref);
}

// A menu of the given page titles, each item running form.go-history for its place.
static GtkWidget* NewHistoryMenu(const std::vector<std::string>& titles, int direction) {
    GMenu* menu = g_menu_new();
    for (size_t index = 0; index < titles.size(); ++index) {
        // Menu labels read "_" as the mark of a mnemonic; a title's own is doubled.
        std::string label;
        for (char c : SafeTitle(titles[index]))
            label += c == '_' ? std::string("__") : std::string(1, c);
        GMenuItem* item = g_menu_item_new(label.c_str(), nullptr);
        g_menu_item_set_action_and_target_value(item, "form.go-history",
                                                g_variant_new("(ii)", direction, int(index)));
        g_menu_append_item(menu, item);
        g_object_unref(item);
    }
    GtkWidget* popover = gtk_popover_menu_new_from_model(G_MENU_MODEL(menu));
    g_object_unref(menu);
    gtk_popover_set_position(GTK_POPOVER(popover), GTK_POS_BOTTOM);
    return popover;
}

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
// Escape stops a load; while nothing loads it belongs to the page, its dialogs and its full
// screen, which a disabled action lets it reach.
void TForm1::EdgeBrowserProgressChanged(GObject*) {
    gtk_entry_set_progress_fraction(eAdresse, EdgeBrowser->Progress());
    gtk_widget_action_set_enabled(GTK_WIDGET(this), "form.stop", EdgeBrowser->IsLoading());
}

// The page moved within its document (a fragment, its own history entries): the box follows,
// unless the person is typing in it.
void TForm1::EdgeBrowserLocationChanged(GObject*) {
    if (!AddressBeingEdited())
        ShowAddress(EdgeBrowser->LocationURL());
}

void TForm1::EdgeBrowserDocumentTitleChanged(GObject*) { ShowCaption(); }

void TForm1::ShowAddress(const std::string& Address) {
    g_free(shownAddress);
    shownAddress = g_strdup(Address.c_str());
    gtk_editable_set_text(GTK_EDITABLE(eAdresse), shownAddress);
}

// The focus is in the box and its text is no longer what the window put there.
bool TForm1::AddressBeingEdited() {
    GtkWidget* focus = gtk_root_get_focus(GTK_ROOT(this));
    bool focused = focus && (focus == GTK_WIDGET(eAdresse) ||
                             gtk_widget_is_ancestor(focus, GTK_WIDGET(eAdresse)));
    const char* text = gtk_editable_get_text(GTK_EDITABLE(eAdresse));
    return focused && g_strcmp0(text, shownAddress ? shownAddress : "") != 0;
}

// The page's title as the window may show it: a page cannot reorder or flood the caption.
void TForm1::ShowCaption() {
    std::string caption = CaptionPrefix + SafeTitle(EdgeBrowser->DocumentTitle());
    gtk_window_set_title(GTK_WINDOW(this), caption.c_str());
}

void TForm1::actFindExecute(GObject*) {
    gtk_search_bar_set_search_mode(barFind, TRUE);
    gtk_widget_grab_focus(GTK_WIDGET(eFind));
    gtk_editable_select_region(GTK_EDITABLE(eFind), 0, -1);
}

// F3 shows the bar the first time; after that it goes on to the next match.
void TForm1::actFindNextExecute(GObject* Sender) {
    if (!gtk_search_bar_get_search_mode(barFind))
        actFindExecute(Sender);
    else
        EdgeBrowser->FindNext();
}

void TForm1::actFindPreviousExecute(GObject* Sender) {
    if (!gtk_search_bar_get_search_mode(barFind))
        actFindExecute(Sender);
    else
        EdgeBrowser->FindPrevious();
}

void TForm1::eFindChange(GObject*) {
    EdgeBrowser->Find(gtk_editable_get_text(GTK_EDITABLE(eFind)));
}

void TForm1::eFindStopSearch(GObject*) {
    gtk_search_bar_set_search_mode(barFind, FALSE);
    EdgeBrowser->FindFinish();
    EdgeBrowser->SetFocus();
}

void TForm1::EdgeBrowserFindChanged(GObject*) {
    int count = EdgeBrowser->FindMatchCount();
    std::string text = count > 0
                           ? IntToStr(EdgeBrowser->FindMatchIndex()) + " of " + IntToStr(count)
                       : gtk_editable_get_text(GTK_EDITABLE(eFind))[0] ? "No matches"
                                                                       : "";
    gtk_label_set_text(lblFind, text.c_str());
}

// Another document: the bar's search was in the last one.
void TForm1::EdgeBrowserFindEnded(GObject*) {
    gtk_search_bar_set_search_mode(barFind, FALSE);
    gtk_editable_set_text(GTK_EDITABLE(eFind), "");
    gtk_label_set_text(lblFind, "");
}

// A menu of the pages that way, nearest first; each item goes straight to its page.
void TForm1::imgHistoryPopup(TImage* Sender, int Direction) {
    std::vector<std::string> titles = EdgeBrowser->HistoryTitles(Direction);
    if (titles.empty())
        return;
    ClosePopupMenu(this);
    pmHistory = NewHistoryMenu(titles, Direction);
    gtk_widget_set_parent(pmHistory, GTK_WIDGET(Sender));
    g_signal_connect(pmHistory, "closed", G_CALLBACK(HistoryMenuClosed), this);
    gtk_popover_popup(GTK_POPOVER(pmHistory));
}

void TForm1::actGoHistoryExecute(GObject*, int Direction, int Index) {
    EdgeBrowser->GoToHistory(Direction, Index);
}

// A page shown on the whole screen hides the bar, and the find bar with it, and says for a while
// how to leave; leaving brings both back as they were.
void TForm1::EdgeBrowserPageFullscreenChanged(GObject*) {
    bool fullscreen = EdgeBrowser->PageFullscreen();
    gtk_widget_set_visible(GTK_WIDGET(pnlBarreAdresse), !fullscreen);
    gtk_widget_set_visible(GTK_WIDGET(barFind), !fullscreen);
    gtk_widget_set_visible(GTK_WIDGET(lblFullscreenNotice), fullscreen);
    g_clear_handle_id(&fullscreenNoticeTimer, g_source_remove);
    if (fullscreen)
        fullscreenNoticeTimer = g_timeout_add_once(
            FullscreenNoticeSeconds * 1000,
            [](gpointer form) {
                T_FORM1(form)->fullscreenNoticeTimer = 0;
                gtk_widget_set_visible(GTK_WIDGET(T_FORM1(form)->lblFullscreenNotice), FALSE);
            },
            this);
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

// The window itself on the whole screen, with its bar, and back.
void TForm1::actFullScreenExecute(GObject*) {
    if (gtk_window_is_fullscreen(GTK_WINDOW(this)))
        gtk_window_unfullscreen(GTK_WINDOW(this));
    else
        gtk_window_fullscreen(GTK_WINDOW(this));
}

void TForm1::actPrintExecute(GObject*) { EdgeBrowser->Print(); }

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
    ShowAddress(EdgeBrowser->LocationURL());
    ShowCaption();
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

// A right click or a long press on the back or forward picture.
template <int Direction>
void HistoryClicked(TForm1* self, int, double, double, GtkGesture* gesture) {
    gtk_gesture_set_state(gesture, GTK_EVENT_SEQUENCE_CLAIMED);
    Guarded([&] {
        self->imgHistoryPopup(
            T_IMAGE(gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(gesture))), Direction);
    });
}

template <int Direction>
void HistoryLongPressed(TForm1* self, double, double, GtkGesture* gesture) {
    HistoryClicked<Direction>(self, 1, 0, 0, gesture);
}

void GoHistory(GtkWidget* self, const char*, GVariant* parameter) {
    int direction = 0, index = 0;
    g_variant_get(parameter, "(ii)", &direction, &index);
    Guarded([&] { T_FORM1(self)->actGoHistoryExecute(G_OBJECT(self), direction, index); });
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
    // Nothing loads before the first navigation: Escape belongs to the page.
    gtk_widget_action_set_enabled(GTK_WIDGET(object), "form.stop", FALSE);
}

static void tform1_dispose(GObject* object) {
    ClosePopupMenu(T_FORM1(object));
    g_clear_pointer(&T_FORM1(object)->shownAddress, g_free);
    g_clear_handle_id(&T_FORM1(object)->fullscreenNoticeTimer, g_source_remove);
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
    BIND_CHILD(barFind);
    BIND_CHILD(eFind);
    BIND_CHILD(lblFind);
    BIND_CHILD(lblFullscreenNotice);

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
    BIND_EVENT(EdgeBrowserLocationChanged);
    BIND_EVENT(EdgeBrowserDocumentTitleChanged);
    BIND_EVENT(eFindChange);
    BIND_EVENT(eFindStopSearch);
    BIND_EVENT(actFindNextExecute);
    BIND_EVENT(actFindPreviousExecute);
    BIND_EVENT(EdgeBrowserFindChanged);
    BIND_EVENT(EdgeBrowserFindEnded);
    gtk_widget_class_bind_template_callback_full(widget_class, "imgBackContextPopup",
                                                 G_CALLBACK(HistoryClicked<-1>));
    gtk_widget_class_bind_template_callback_full(widget_class, "imgForwardContextPopup",
                                                 G_CALLBACK(HistoryClicked<1>));
    gtk_widget_class_bind_template_callback_full(widget_class, "imgBackLongPress",
                                                 G_CALLBACK(HistoryLongPressed<-1>));
    gtk_widget_class_bind_template_callback_full(widget_class, "imgForwardLongPress",
                                                 G_CALLBACK(HistoryLongPressed<1>));
    BIND_EVENT(EdgeBrowserPageFullscreenChanged);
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
    install("form.find", Action<&TForm1::actFindExecute>);
    install("form.find-next", Action<&TForm1::actFindNextExecute>);
    install("form.find-previous", Action<&TForm1::actFindPreviousExecute>);
    gtk_widget_class_install_action(widget_class, "form.go-history", "(ii)", GoHistory);
    install("form.fullscreen", Action<&TForm1::actFullScreenExecute>);
    install("form.print", Action<&TForm1::actPrintExecute>);
    install("form.close", Action<&TForm1::actCloseExecute>);
}

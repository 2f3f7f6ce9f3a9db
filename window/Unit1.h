#pragma once

#include "platform/EdgeBrowser.h"
#include "platform/Image.h"
#include "platform/Keys.h"
#include "platform/SaveDialog.h"
#include "platform/TrackBar.h"

#include <gtk/gtk.h>

// The browser's one window: the address bar across the top and the web view below it.
// Layout and wiring live in Unit1.ui; the handlers below are what the controls do.
G_BEGIN_DECLS
#define T_TYPE_FORM1 (tform1_get_type())
G_DECLARE_FINAL_TYPE(TForm1, tform1, T, FORM1, GtkApplicationWindow)
G_END_DECLS

struct _TForm1 {
    GtkApplicationWindow parent_instance;

    // Controls of the form definition, owned by the window.
    GtkBox* pnlBarreAdresse;
    GtkEntry* eAdresse;
    TImage* imgGo;
    TImage* imgBack;
    TImage* imgForward;
    TImage* imgRefresh;
    TTrackBar* tbZoom;
    GtkBox* pnlZoom;
    GtkLabel* lblZoom;
    TImage* imgPhoto;
    TSaveDialog* SaveDialog1;
    TImage* imgHTML;
    TEdgeBrowser* EdgeBrowser;
    GtkSearchBar* barFind;
    GtkSearchEntry* eFind;
    GtkLabel* lblFind;

    // Owned: the history menu last opened from the back or forward picture, or null.
    GtkWidget* pmHistory;
    // Owned: the text the address box was last given by the window, to tell the person's own.
    char* shownAddress;
    GtkLabel* lblFullscreenNotice;

    // Owned by the window: the timer that hides the full-screen notice.
    guint fullscreenNoticeTimer;

    static TForm1* Create();

    void actGoExecute(GObject* Sender);
    void eAdresseKeyDown(GObject* Sender, TKeyCode& Key, TShiftState Shift);
    void actBackExecute(GObject* Sender);
    void EdgeBrowserNavigationCompleted(GObject* Sender, bool IsSuccess, int WebErrorStatus);
    void actForwardExecute(GObject* Sender);
    void actRefreshExecute(GObject* Sender);
    void tbZoomChange(GObject* Sender);
    void FormShow(GObject* Sender);
    void imgPhotoClick(GObject* Sender);
    void imgHTMLClick(GObject* Sender);
    void EdgeBrowserProgressChanged(GObject* Sender);
    void EdgeBrowserLocationChanged(GObject* Sender);
    void EdgeBrowserDocumentTitleChanged(GObject* Sender);

    // Find in page.
    void actFindExecute(GObject* Sender);
    void actFindNextExecute(GObject* Sender);
    void actFindPreviousExecute(GObject* Sender);
    void eFindChange(GObject* Sender);
    void eFindStopSearch(GObject* Sender);
    void EdgeBrowserFindChanged(GObject* Sender);
    void EdgeBrowserFindEnded(GObject* Sender);

    // The history menus of the back (Direction -1) and forward (1) pictures.
    void imgHistoryPopup(TImage* Sender, int Direction);
    void actGoHistoryExecute(GObject* Sender, int Direction, int Index);

    // What the address box and the caption show.
    void ShowAddress(const std::string& Address);
    bool AddressBeingEdited();
    void ShowCaption();
    void EdgeBrowserPageFullscreenChanged(GObject* Sender);

    // Commands of the keyboard and the mouse, beside those of the pictures and the slider.
    void actFocusAddressExecute(GObject* Sender);
    void actRefreshBypassingCacheExecute(GObject* Sender);
    void actStopExecute(GObject* Sender);
    void actZoomInExecute(GObject* Sender);
    void actZoomOutExecute(GObject* Sender);
    void actZoomResetExecute(GObject* Sender);
    void actFullScreenExecute(GObject* Sender);
    void actPrintExecute(GObject* Sender);
    void FormMouseDown(GObject* Sender, unsigned Button, bool& Handled);
    void FormMouseWheel(GObject* Sender, TShiftState Shift, int WheelDelta, bool& Handled);

    // Closing: Ctrl+W and Ctrl+Q close the window, which first asks the page.
    void actCloseExecute(GObject* Sender);
    void FormCloseQuery(GObject* Sender, bool& CanClose);
    void EdgeBrowserCloseAllowed(GObject* Sender);
};

extern TForm1* Form1;

// The two fixed pages.
extern const char* const StartPage;
extern const char* const HomePage;

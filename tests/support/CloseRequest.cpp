/*
 * Builds a WM_PROTOCOLS client message carrying WM_DELETE_WINDOW and the current time, sends it
 * straight to the window, and flushes it out of the client buffer.
 */
#include "tests/support/CloseRequest.h"

#include <X11/Xlib.h>

void RequestClose(Display* display, unsigned long window) {
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = window;
    close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    close.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &close);
    XFlush(display);
}

#pragma once

typedef struct _XDisplay Display;

// Asks the X window to close, as a window manager does for the frame's close button, and sends
// the request on its way.
void RequestClose(Display* display, unsigned long window);

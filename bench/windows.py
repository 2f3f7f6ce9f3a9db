"""Watches the X server for top-level windows being mapped, through Xlib by ctypes."""

import ctypes
import ctypes.util
import select
import threading
import time

MAP_NOTIFY = 19
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19


class _XMapEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("event", ctypes.c_ulong), ("window", ctypes.c_ulong),
                ("override_redirect", ctypes.c_int)]


class _XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xmap", _XMapEvent), ("pad", ctypes.c_long * 24)]


def _xlib():
    xlib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XDefaultRootWindow.restype = ctypes.c_ulong
    xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    xlib.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
    xlib.XConnectionNumber.argtypes = [ctypes.c_void_p]
    xlib.XPending.argtypes = [ctypes.c_void_p]
    xlib.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(_XEvent)]
    xlib.XFlush.argtypes = [ctypes.c_void_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    return xlib


class MapWatcher:
    """Records the moment (monotonic clock) of every map of a window that is a child of the
    root, leaving out override-redirect ones (menus, tooltips): without a window manager those
    are exactly the programs' own top-level windows."""

    def __init__(self):
        self._maps = []
        self._lock = threading.Lock()
        self._stop = threading.Event()
        self._ready = threading.Event()
        self._error = None
        self._thread = threading.Thread(target=self._watch, daemon=True)
        self._thread.start()
        self._ready.wait()
        if self._error:
            raise RuntimeError(self._error)

    def first_map_after(self, start):
        with self._lock:
            return next((moment for moment in self._maps if moment >= start), None)

    def close(self):
        self._stop.set()
        self._thread.join()

    def _watch(self):
        xlib = _xlib()
        display = xlib.XOpenDisplay(None)
        if not display:
            self._error = "cannot open the X display"
            self._ready.set()
            return
        xlib.XSelectInput(display, xlib.XDefaultRootWindow(display), SUBSTRUCTURE_NOTIFY_MASK)
        xlib.XFlush(display)
        self._ready.set()
        descriptor = xlib.XConnectionNumber(display)
        event = _XEvent()
        while not self._stop.is_set():
            select.select([descriptor], [], [], 0.1)
            while xlib.XPending(display):
                xlib.XNextEvent(display, ctypes.byref(event))
                if event.type == MAP_NOTIFY and not event.xmap.override_redirect:
                    with self._lock:
                        self._maps.append(time.monotonic())
        xlib.XCloseDisplay(display)

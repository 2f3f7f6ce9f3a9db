"""An X display of its own with a window manager, for what needs maximised windows on a known
monitor, and real wheel input into it through XTest (Xlib and libXtst by ctypes)."""

import ctypes
import ctypes.util
import os
import subprocess
import tempfile
import time

# Every window maximised, as a person would keep a browser to read in it.
OPENBOX_CONFIG = """<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <applications>
    <application class="*"><maximized>yes</maximized></application>
  </applications>
</openbox_config>
"""

WHEEL_DOWN = 5


def _cpu_seconds(pid):
    """User and system time the process has used, threads included."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            fields = stat.read().rpartition(")")[2].split()
    except OSError:
        return 0.0
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def cpu_seconds(pids):
    return sum(_cpu_seconds(pid) for pid in pids)


class WindowManagerDisplay:
    """Xvfb with one monitor of the given size and openbox on it; stopped by close()."""

    def __init__(self, width, height, workdir):
        self.size = (width, height)
        self._processes = []
        read, write = os.pipe()
        self._log = os.path.join(workdir, "window-manager.log")
        log = open(self._log, "wb")
        self._server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", f"{width}x{height}x24",
             "-nolisten", "tcp"], pass_fds=(write,), stdout=log, stderr=log,
            start_new_session=True)
        self._processes.append(self._server)
        os.close(write)
        with os.fdopen(read) as pipe:
            number = pipe.readline().strip()
        if not number:
            self.close()
            raise RuntimeError("the X server for the window manager did not start")
        self.name = f":{number}"
        config = tempfile.NamedTemporaryFile("w", suffix=".xml", dir=workdir, delete=False)
        config.write(OPENBOX_CONFIG)
        config.close()
        environment = dict(os.environ, DISPLAY=self.name)
        self._processes.append(subprocess.Popen(
            ["openbox", "--sm-disable", "--config-file", config.name], env=environment,
            stdout=log, stderr=log, start_new_session=True))
        deadline = time.monotonic() + 20
        while not self._has_window_manager(environment):
            if time.monotonic() > deadline:
                self.close()
                with open(self._log, errors="replace") as log:
                    raise RuntimeError("the window manager did not start:\n" + log.read()[-2000:])
            time.sleep(0.1)
        self._input = _XTest(self.name)

    @staticmethod
    def _has_window_manager(environment):
        result = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                                env=environment, capture_output=True, text=True)
        return "window id" in result.stdout

    def server_cpu_seconds(self):
        return _cpu_seconds(self._server.pid)

    def turn_wheel(self, x, y, clicks, seconds):
        """Points at (x, y), then turns the wheel down one click at a time, evenly over the
        given seconds."""
        self._input.move(x, y)
        start = time.monotonic()
        for click in range(clicks):
            time.sleep(max(0.0, start + click * seconds / clicks - time.monotonic()))
            self._input.click(WHEEL_DOWN)

    def close(self):
        for process in reversed(self._processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()


class _XTest:
    def __init__(self, name):
        xlib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        xtst = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")
        xlib.XOpenDisplay.restype = ctypes.c_void_p
        xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                              ctypes.c_int, ctypes.c_ulong]
        xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                              ctypes.c_ulong]
        self._xlib, self._xtst = xlib, xtst
        self._display = xlib.XOpenDisplay(name.encode())
        if not self._display:
            raise RuntimeError(f"cannot open the X display {name}")

    def move(self, x, y):
        self._xtst.XTestFakeMotionEvent(self._display, 0, x, y, 0)
        self._xlib.XSync(self._display, 0)

    def click(self, button):
        self._xtst.XTestFakeButtonEvent(self._display, button, 1, 0)
        self._xtst.XTestFakeButtonEvent(self._display, button, 0, 0)
        self._xlib.XSync(self._display, 0)

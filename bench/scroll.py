"""Scrolling section: each program in a maximised window on a 1280 x 800 monitor under a window
manager scrolls the 2 MB page and a long article with pictures and shadows, first by the page
itself (a fixed step in every animation frame), then by real wheel clicks. The page times its
own frames; the bench reads the CPU time of the whole process tree meanwhile."""

import json
import os
import shutil
import sys
import tempfile
import time
import uuid

import pages
from processes import await_report, run_once
from table import render, ratios, rendering_line, summary
from xdisplay import WindowManagerDisplay, cpu_seconds

MONITOR = (1280, 800)
MODES = [("page", "by the page, 5 s"), ("wheel", "by the wheel, 3 s")]
WHEEL_SECONDS = 3.0  # as long as the page times the wheel's frames (WHEEL_MS)
WHEEL_CLICKS = 60  # twenty clicks a second, a wheel spun steadily
WHEEL_SETTLE = 1.0  # seconds at the top before the wheel turns
LONG_FRAME_MS = 33.0  # two frames of the display's 60 a second, and a bit
COLUMNS = [("fps", "frames/s", 1), ("p95", "p95 interval ms", 1),
           ("long", "over 33 ms %", 1), ("cpu", "CPU s/s", 2), ("server", "X server s/s", 2)]


def frame_figures(times):
    """Frames a second, the 95th percentile of the intervals and the share of intervals over
    LONG_FRAME_MS, from frame timestamps in milliseconds."""
    intervals = [later - earlier for earlier, later in zip(times, times[1:])]
    if not intervals or times[-1] <= times[0]:
        return None
    ordered = sorted(intervals)
    p95 = ordered[min(len(ordered) - 1, round(0.95 * (len(ordered) - 1)))]
    return {"fps": len(intervals) * 1000 / (times[-1] - times[0]), "p95": p95,
            "long": 100 * sum(1 for interval in intervals if interval > LONG_FRAME_MS) /
            len(intervals)}


def moved_frames(frames):
    """The timestamps of the frames in which the page had moved since the frame before."""
    return [now for (now, y), (_, before) in zip(frames[1:], frames) if y != before]


class ScrollSection:
    title = "Scrolling"
    pages = pages.SCROLL_PAGES
    modes = MODES
    columns = COLUMNS
    explanation = ["Frames timed by the page (requestAnimationFrame); by the wheel, only the "
                   "frames in which the page moved count.",
                   "CPU: seconds of CPU of the whole process tree per second of scrolling; "
                   "X server: the same for the display's server."]

    def __init__(self, context, timeout=60.0):
        self.context = context
        self.timeout = timeout
        # runs[page][mode][program]: one measurement per counted round, None for a failed run.
        self.runs = {page: {mode: {name: [] for name in context.programs}
                            for mode, _ in self.modes}
                     for page in self.pages}
        self.views = {}  # program -> the page's viewport as the program showed it
        self.rendering = {}  # program -> the rendering variables its web process started with
        self.display = None

    def run(self):
        self.display = WindowManagerDisplay(*MONITOR, self.context.workdir)
        try:
            for number, page, name in self.context.turns(self.pages):
                result = self._measure(name, page, number)
                if number >= 0:
                    for mode, _ in self.modes:
                        self.runs[page][mode][name].append(result[mode] if result else None)
        finally:
            self.display.close()

    def complete(self):
        return all(run is not None for modes in self.runs.values() for programs in modes.values()
                   for runs in programs.values() for run in runs)

    def _measure(self, name, page, number):
        context = self.context
        token = uuid.uuid4().hex
        context.server.serve(token, self.pages[page](token), self.resources(page))
        home = tempfile.mkdtemp(prefix="home-", dir=context.workdir)
        label = (f"{name}, {self.title.lower()}, {page} page, " +
                 (f"round {number + 1}" if number >= 0 else "warm-up"))
        log_path = os.path.join(context.workdir,
                                f"{self.title}-{name}-{page}-{number}.log".replace(" ", "_"))
        environment = context.environment(home, name)
        environment["DISPLAY"] = self.display.name
        result = run_once(context.maximised[name], environment, log_path, label,
                          lambda program: self._observe(program, label, name), context.progress)
        shutil.rmtree(home, ignore_errors=True)
        return result

    @staticmethod
    def resources(page):
        return pages.article_images() if page == "article" else None

    def _wait(self, program, event, deadline, label):
        return await_report(self.context.server, program, event, deadline, label)

    def _usage(self, program):
        return time.monotonic(), cpu_seconds(program.tree()), self.display.server_cpu_seconds()

    @staticmethod
    def _rates(before, after):
        seconds = after[0] - before[0]
        return {"cpu": (after[1] - before[1]) / seconds, "server": (after[2] - before[2]) / seconds}

    def _timed(self, program, start, end, deadline, label):
        """The CPU time a second between the page's two reports, with the frame figures of the
        second report; and that report. None when either report does not come."""
        if self._wait(program, start, deadline, label) is None:
            return None
        before = self._usage(program)
        if self._wait(program, end, deadline, label) is None:
            return None
        figures = self._rates(before, self._usage(program))
        report = json.loads(self.context.server.data(end))
        figures.update(frame_figures(report["times"]) or {})
        return figures, report

    def _note_view(self, program, name, report):
        self.views.setdefault(name, (report["width"], report["height"]))
        if name not in self.rendering:
            self.rendering[name] = program.rendering()

    def _observe(self, program, label, name):
        server = self.context.server
        deadline = program.start + self.timeout
        timed = self._timed(program, "page-start", "page", deadline, label)
        if timed is None:
            return None
        by_page, report = timed
        self._note_view(program, name, report)

        if self._wait(program, "wheel-ready", deadline, label) is None:
            return None
        time.sleep(WHEEL_SETTLE)
        # The middle of the monitor is inside the page in every program's maximised window.
        before = self._usage(program)
        self.display.turn_wheel(MONITOR[0] // 2, MONITOR[1] // 2, WHEEL_CLICKS, WHEEL_SECONDS)
        by_wheel = self._rates(before, self._usage(program))
        if self._wait(program, "wheel", time.monotonic() + 10, label) is None:
            return None
        figures = frame_figures(moved_frames(json.loads(server.data("wheel"))["frames"]))
        if figures is None:
            print(f"{label}: the page did not move under the wheel", file=sys.stderr)
            return None
        by_wheel.update(figures)
        return {"page": by_page, "wheel": by_wheel}

    def report(self):
        context = self.context
        names = list(context.programs)
        first, others = names[0], names[1:]
        width, height = MONITOR
        lines = [f"{self.title}, maximised on a {width} x {height} monitor under openbox: median "
                 f"(min-max) of {context.rounds} round(s).", *self.explanation,
                 "Ratios are taken round by round."]
        for page, modes in self.runs.items():
            for mode, title in self.modes:
                programs = modes[mode]
                lines += ["", f"{page} page, {title}"]
                rows = [[name] + [summary(value(runs, key), digits)
                                  for key, _, digits in self.columns]
                        for name, runs in programs.items()]
                for other in others:
                    rows.append([f"{first} / {other}"] + [
                        summary(ratios(value(programs[first], key), value(programs[other], key)))
                        for key, _, _ in self.columns])
                lines.append(render(["program"] + [title for _, title, _ in self.columns], rows))
        lines += ["", "The page's view in each program: " + "; ".join(
            f"{name} {view[0]} x {view[1]}" for name, view in self.views.items())]
        lines += [rendering_line(self.rendering)]
        return "\n".join(lines)


def value(runs, key):
    return [run.get(key) if run else None for run in runs]

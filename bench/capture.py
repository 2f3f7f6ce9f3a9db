"""Capture section: Velmo's page capture of the 2 MB page in a 1280 x 800 view. The probe
(CaptureProbe.cpp) times each capture from the CapturePreview call to the complete file, PNG and
JPEG, and beside it the encoder alone on the same picture and the engine's snapshot alone."""

import os
import sys
import tempfile
import uuid

import pages
from processes import Program, output_tail
from table import ratios, render, summary

FORMATS = ("PNG", "JPEG")
VIEW = (1280, 800)


class CaptureSection:
    title = "Capture"

    def __init__(self, context, count=20, timeout=180.0):
        self.context = context
        self.count = count  # captures of each format, and encoder runs of each
        self.timeout = timeout
        # What the probe printed, once it printed all of it: for Velmo, and for each variant of
        # Velmo's rendering path (the probe draws as Velmo does).
        self.names = ["Velmo"] + list(context.variants)
        self.figures = {}

    def run(self):
        for name in self.names:
            self._run(name)

    def _run(self, name):
        context = self.context
        token = uuid.uuid4().hex
        context.server.serve(token, pages.large(token))
        home = tempfile.mkdtemp(prefix="home-", dir=context.workdir)
        base = os.path.join(context.workdir, f"capture-probe-{name}".replace(" ", "_"))
        log_path, output_path = base + ".log", base + ".out"
        command = [os.path.join(context.build, "bench", "velmo-capture-probe"),
                   context.server.address(), str(self.count)]
        with open(log_path, "wb") as log, open(output_path, "wb") as output:
            program = Program(command, context.environment(home, name), log, output)
            try:
                status = program.wait(self.timeout)
            finally:
                program.stop()
        with open(output_path, errors="replace") as output:
            figures, problem = self._parse(output.read())
        if status is None:
            problem = f"no end after {self.timeout:.0f} s"
        elif status != 0:
            problem = f"exit status {status}"
        if problem:
            print(f"capture probe ({name}): {problem}; the end of its output:\n" +
                  output_tail(log_path), file=sys.stderr)
        else:
            self.figures[name] = figures
        context.progress(f"capture, {name}, 2 MB page " + ("FAILED" if problem else "done"))

    def complete(self):
        return all(name in self.figures for name in self.names)

    def _parse(self, text):
        """The probe's lines as figures, and what is missing or wrong in them."""
        figures = {"capture": {name: [] for name in FORMATS},
                   "encoder": {name: [] for name in FORMATS},
                   "snapshot": [], "file": {}}
        try:
            for line in text.splitlines():
                if not line.strip():
                    continue
                kind, *values = line.split()
                if kind in ("capture", "encoder"):
                    figures[kind][values[0]].append(float(values[1]))
                elif kind == "snapshot":
                    figures[kind].append(float(values[0]))
                elif kind == "file":
                    figures[kind][values[0]] = int(values[1])
                elif kind in ("view", "picture"):
                    figures[kind] = tuple(int(value) for value in values)
                elif kind == "frames":
                    figures[kind] = int(values[0])
        except (ValueError, IndexError, KeyError):
            return None, f"a line it printed makes no sense: {line!r}"
        if figures.get("view") != VIEW + (1,) or figures.get("picture") != VIEW:
            return None, (f"the view was {figures.get('view')} and the picture "
                          f"{figures.get('picture')}, not {VIEW} at scale 1")
        counts = [len(runs) for kind in ("capture", "encoder") for runs in figures[kind].values()]
        if counts + [len(figures["snapshot"])] != [self.count] * 5 or "frames" not in figures:
            return None, "fewer measurements than asked for"
        return figures, None

    def report(self):
        view = f"{VIEW[0]} x {VIEW[1]}"
        lines = [f"{self.title} of the 2 MB page in a {view} view: milliseconds, median "
                 f"(min-max) of {self.count}.",
                 "Capture: from the CapturePreview call to the complete file. Encoder alone: "
                 "the same encoding on the same picture,",
                 "timed right after each capture; the ratio is taken capture by capture."]
        for program in self.names:
            figures = self.figures.get(program)
            if len(self.names) > 1:
                lines += ["", program]
            rows = []
            for name in FORMATS:
                captures = figures["capture"][name] if figures else []
                encodings = figures["encoder"][name] if figures else []
                ratio = summary(ratios(captures, encodings))
                size = f"{figures['file'][name] / 1024:,.0f}" if figures else "-"
                rows.append([name, summary(captures, 1), summary(encodings, 1), ratio, size])
            lines.append(render(["format", "capture", "encoder alone", "capture / encoder",
                                 "file KiB"], rows))
            if figures:
                lines.append("The engine's snapshot alone: "
                             f"{summary(figures['snapshot'], 1)} ms.")
                if figures["frames"]:
                    lines.append(f"The window drew {figures['frames']} frames during the timed "
                                 "runs, taking the cores from the captures.")
        return "\n".join(lines)

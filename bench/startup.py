"""Start-up section: for each page and program, the seconds from exec to the first window
mapped, the page requested, onload and the first painted frame, then the memory of the whole
process tree 2 s after onload."""

import os
import shutil
import statistics
import tempfile
import time
import uuid

import pages
from processes import await_report, run_once
from table import render, ratios, rendering_line, summary

EVENTS = [("map", "window mapped"), ("request", "page requested"), ("onload", "onload"),
          ("frame", "first frame")]
SETTLE = 2.0  # seconds after onload before memory is read
MIB = 1024 * 1024


class StartupSection:
    title = "Start-up, first frame and memory"

    def __init__(self, context, timeout=60.0):
        self.context = context
        self.timeout = timeout
        # runs[page][program]: one measurement per counted round, None for a failed run.
        self.runs = {page: {name: [] for name in context.programs} for page in pages.PAGES}
        self.rendering = {}

    def run(self):
        for number, page, name in self.context.turns(pages.PAGES):
            result = self._measure(name, page, number)
            if number >= 0:
                self.runs[page][name].append(result)

    def complete(self):
        return all(run is not None for programs in self.runs.values()
                   for runs in programs.values() for run in runs)

    def _measure(self, name, page, number):
        context = self.context
        token = uuid.uuid4().hex
        context.server.serve(token, pages.PAGES[page](token))
        home = tempfile.mkdtemp(prefix="home-", dir=context.workdir)
        label = f"{name}, {page} page, " + (f"round {number + 1}" if number >= 0 else "warm-up")
        log_path = os.path.join(context.workdir, f"{name}-{page}-{number}.log".replace(" ", "_"))
        result = run_once(context.programs[name], context.environment(home, name), log_path,
                          label, lambda program: self._observe_and_note(program, label, name),
                          context.progress)
        shutil.rmtree(home, ignore_errors=True)
        return result

    def _observe_and_note(self, program, label, name):
        result = self._observe(program, label)
        if result and name not in self.rendering:
            self.rendering[name] = program.rendering()
        return result

    def _observe(self, program, label):
        server = self.context.server
        deadline = program.start + self.timeout
        moments = {}
        for event in ("onload", "frame"):
            moments[event] = await_report(server, program, event, deadline, label)
            if moments[event] is None:
                return None
        time.sleep(max(0.0, moments["onload"] + SETTLE - time.monotonic()))
        memory = program.memory()
        moments["request"] = server.events().get("request")
        moments["map"] = self.context.watcher.first_map_after(program.start)
        result = {event: moments[event] - program.start if moments[event] else None
                  for event, _ in EVENTS}
        footprint = program.footprint()
        result["pss"] = sum(memory.values()) / MIB
        result["footprint"] = footprint / MIB if footprint else None
        result["pss by kind"] = {kind: size / MIB for kind, size in memory.items()}
        return result

    def report(self):
        context = self.context
        names = list(context.programs)
        first, others = names[0], names[1:]
        columns = EVENTS + [("pss", "PSS MiB"), ("footprint", "footprint MiB")]
        digits = {"pss": 0, "footprint": 0}
        lines = [f"{self.title}: seconds from exec, median (min-max) of {context.rounds} "
                 "round(s).",
                 f"Memory of the whole process tree {SETTLE:.0f} s after onload; the footprint "
                 "counts each resident page once.", "Ratios are taken round by round."]
        for page, programs in self.runs.items():
            size = len(pages.PAGES[page]("0" * 32).encode()) / 1024
            lines += ["", f"{page} page ({size:,.0f} KiB)"]
            rows = [[name] + [summary(value(runs, key), digits.get(key, 2)) for key, _ in columns]
                    for name, runs in programs.items()]
            for other in others:
                rows.append([f"{first} / {other}"] + [
                    summary(ratios(value(programs[first], key), value(programs[other], key)))
                    for key, _ in columns])
            lines.append(render(["program"] + [title for _, title in columns], rows))
            lines.append("PSS by process, medians in MiB: " + "; ".join(
                f"{name} " + (", ".join(f"{kind} {median_of(runs, kind):.0f}"
                                        for kind in kinds(runs)) or "-")
                for name, runs in programs.items()))
        lines += ["", rendering_line({name: self.rendering[name]
                                      for name in names if name in self.rendering})]
        return "\n".join(lines)


def value(runs, key):
    return [run[key] if run else None for run in runs]


def kinds(runs):
    order = ["UI", "web", "network", "other"]
    present = {kind for run in runs if run for kind in run["pss by kind"]}
    return [kind for kind in order if kind in present]


def median_of(runs, kind):
    return statistics.median(run["pss by kind"].get(kind, 0.0) for run in runs if run)

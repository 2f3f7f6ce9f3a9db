"""Runs the benchmark's sections and prints their tables. Started by run.sh, which builds the
programs and provides the X display and session bus; see the README for what is measured."""

import argparse
import dataclasses
import datetime
import os
import subprocess
import sys
import tempfile
from typing import Callable

from capture import CaptureSection
from server import PageServer
from motion import MotionSection
from scroll import ScrollSection
from startup import StartupSection
from windows import MapWatcher

SECTIONS = {"startup": StartupSection, "capture": CaptureSection, "scroll": ScrollSection,
            "motion": MotionSection}

# Variables that choose a rendering path: each program is measured with its own choice.
RENDERING_VARIABLES = ("GSK_RENDERER", "GDK_DEBUG", "GSK_DEBUG", "LIBGL_ALWAYS_SOFTWARE")


@dataclasses.dataclass
class Context:
    """What every section shares."""
    rounds: int
    warmups: int
    build: str  # where run.sh built Velmo and the programs of bench/CMakeLists.txt
    programs: dict  # name -> command line; the first one is compared with each of the others
    maximised: dict  # name -> command line of the program in a maximised window
    variants: dict  # name -> the variables of a variant of Velmo (--variant)
    server: PageServer
    watcher: MapWatcher
    workdir: str
    # A program's environment for a fresh, empty home: by its name, with the variables of a
    # variant (--variant); without a name, Velmo's.
    environment: Callable[..., dict]
    progress: Callable[[str], None]

    def turns(self, pages):
        """Every run of a section, warm-ups first (negative round numbers): each page with each
        program, the programs' order turning every round so that no program always follows the
        same one."""
        names = list(self.programs)
        for number in range(-self.warmups, self.rounds):
            shift = number % len(names)
            for page in pages:
                for name in names[shift:] + names[:shift]:
                    yield number, page, name


def fresh_environment(base, home):
    environment = {name: value for name, value in base.items()
                   if name not in RENDERING_VARIABLES and not name.startswith("WEBKIT_")}
    environment["HOME"] = home
    for variable, folder in (("XDG_CONFIG_HOME", ".config"), ("XDG_DATA_HOME", ".local/share"),
                             ("XDG_CACHE_HOME", ".cache"), ("XDG_STATE_HOME", ".local/state")):
        environment[variable] = os.path.join(home, folder)
        os.makedirs(environment[variable])
    environment["GDK_BACKEND"] = "x11"
    return environment


def parse_variant(text):
    """'NAME:VARIABLE=VALUE,...' as the name and the variables."""
    name, _, assignments = text.partition(":")
    variables = dict(assignment.split("=", 1) for assignment in assignments.split(",")
                     if "=" in assignment)
    if not name or not variables:
        raise argparse.ArgumentTypeError(f"not NAME:VARIABLE=VALUE,...: {text!r}")
    return name, variables


def package_version(package):
    result = subprocess.run(["dpkg-query", "-W", "-f=${Version}", package],
                            capture_output=True, text=True)
    return result.stdout or "?"


def load():
    return " ".join(f"{value:.2f}" for value in os.getloadavg())


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", required=True, help="the build folder of Velmo (its start "
                        "page at http://127.0.0.1:PORT/page) and of the benchmark's programs")
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--surf", default="surf")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--warmups", type=int, default=1)
    parser.add_argument("--quiet", action="store_true", help="no progress on standard error")
    parser.add_argument("--output-fd", type=int, default=1, help="where the tables go")
    parser.add_argument("--variant", type=parse_variant, action="append", default=[],
                        metavar="NAME:VARIABLE=VALUE,...",
                        help="Velmo once more under that name, with these variables set (a "
                        "rendering path to compare); measured beside the others")
    parser.add_argument("--sections", default=",".join(SECTIONS),
                        help="the sections to run, of " + ", ".join(SECTIONS))
    options = parser.parse_args()
    output = os.fdopen(options.output_fd, "w", closefd=False)

    server = PageServer(options.port)
    watcher = MapWatcher()
    address = server.address()
    base = dict(os.environ)
    variants = dict(options.variant)
    velmo = [os.path.join(options.build, "velmo")]
    bare_host = os.path.join(options.build, "bench", "velmo-bare-host")
    programs = {"Velmo": velmo, **{name: velmo for name in variants},
                "bare host": [bare_host, address], "surf": [options.surf, address]}
    with tempfile.TemporaryDirectory(prefix="velmo-bench-") as workdir:
        context = Context(
            rounds=options.rounds, warmups=options.warmups,
            build=options.build,
            programs=programs,
            # Velmo's window is maximised by its form definition; surf's by the window manager,
            # since GTK 3 keeps what the window manager does at the first map (GTK 4 does not).
            # Maximised, the bare host draws as the toolkit and the engine choose by themselves.
            maximised=dict(programs,
                           **{"bare host": [bare_host, "--maximized", "--engine-defaults",
                                            address]}),
            variants=variants, server=server, watcher=watcher, workdir=workdir,
            environment=lambda home, name=None: dict(fresh_environment(base, home),
                                                     **variants.get(name, {})),
            progress=(lambda text: None) if options.quiet else
            (lambda text: print(text, file=sys.stderr, flush=True)))
        # Each section measures in run(), says in complete() whether every measurement came
        # through, and gives its table in report().
        sections = [SECTIONS[name](context) for name in options.sections.split(",")]

        print(f"Velmo benchmark, {datetime.datetime.now():%Y-%m-%d %H:%M}, "
              f"{os.cpu_count()} cores, load average before: {load()}", file=output)
        print(f"WebKitGTK {package_version('libwebkitgtk-6.0-4')} (GTK 4, Velmo and bare host), "
              f"{package_version('libwebkit2gtk-4.1-0')} (GTK 3, surf "
              f"{package_version('surf')}); page at {address}", file=output, flush=True)
        for section in sections:
            section.run()
            print("\n" + section.report(), file=output, flush=True)
        print(f"\nload average after: {load()}", file=output, flush=True)
        complete = all(section.complete() for section in sections)
    watcher.close()
    server.close()
    if not complete:
        print("Some runs failed: their cells are missing (see the messages above).",
              file=sys.stderr)
    return 0 if complete else 1


if __name__ == "__main__":
    sys.exit(main())

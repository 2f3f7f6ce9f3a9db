"""A program under test with its whole process tree: its window's process and the engine's
web and network processes (behind their sandbox launchers)."""

import array
import os
import signal
import subprocess
import sys
import time

# Command names as the kernel keeps them (15 characters at most).
KINDS = {"WebKitWebProces": "web", "WebKitNetworkPr": "network"}


def _parents():
    parents = {}
    for name in os.listdir("/proc"):
        if name.isdigit():
            try:
                with open(f"/proc/{name}/stat") as stat:
                    # The command name may hold blanks; the parent follows the last ")".
                    parents[int(name)] = int(stat.read().rpartition(")")[2].split()[1])
            except (OSError, IndexError, ValueError):
                pass
    return parents


def _read(pid, name):
    try:
        with open(f"/proc/{pid}/{name}", "rb") as file:
            return file.read()
    except OSError:
        return b""


PAGE = os.sysconf("SC_PAGE_SIZE")
PRESENT = 1 << 63
FRAME = (1 << 55) - 1


def _frames(pid):
    """The physical page frames a process has resident (zero for all without root)."""
    frames = set()
    try:
        with open(f"/proc/{pid}/smaps") as smaps, open(f"/proc/{pid}/pagemap", "rb") as pagemap:
            for line in smaps:
                field = line.split(None, 2)
                if not field[0].endswith(":"):
                    start, end = (int(address, 16) for address in field[0].split("-"))
                elif field[0] == "Rss:" and field[1] != "0":
                    # Only areas with something resident: the engine reserves gigabytes of
                    # address space that it never touches.
                    pagemap.seek(start // PAGE * 8)
                    entries = array.array("Q", pagemap.read((end - start) // PAGE * 8))
                    frames.update(entry & FRAME for entry in entries if entry & PRESENT)
    except OSError:
        pass
    frames.discard(0)
    return frames


def _alive(pid):
    stat = _read(pid, "stat")
    return bool(stat) and stat.rpartition(b")")[2].split()[0] != b"Z"


class Program:
    def __init__(self, command, environment, log, output=None):
        """Both output streams go to the log, unless output is given for standard output."""
        self.start = time.monotonic()
        self._process = subprocess.Popen(command, env=environment, stdin=subprocess.DEVNULL,
                                         stdout=output or log,
                                         stderr=log if output else subprocess.STDOUT,
                                         start_new_session=True)
        self._seen = {self._process.pid}

    def tree(self):
        """The program's process and all it started, at any depth."""
        parents = _parents()
        tree = {self._process.pid}
        grew = True
        while grew:
            children = {pid for pid, parent in parents.items() if parent in tree} - tree
            tree |= children
            grew = bool(children)
        self._seen |= tree
        return tree

    def kind(self, pid):
        if pid == self._process.pid:
            return "UI"
        return KINDS.get(_read(pid, "comm").decode().strip(), "other")

    def memory(self):
        """Proportional set size in bytes of the whole tree, by kind of process. Shared pages
        are divided among every process on the machine that maps them, so other programs of
        the same engine running beside the tree lower it."""
        by_kind = {}
        for pid in self.tree():
            for line in _read(pid, "smaps_rollup").decode().splitlines():
                if line.startswith("Pss:"):
                    kind = self.kind(pid)
                    by_kind[kind] = by_kind.get(kind, 0) + int(line.split()[1]) * 1024
        return by_kind

    def footprint(self):
        """Bytes of memory resident in the tree, each physical page counted once however many
        of its processes map it: what the tree holds whatever else runs on the machine. None
        when page frames cannot be read (that takes root)."""
        frames = set()
        for pid in self.tree():
            frames |= _frames(pid)
        return len(frames) * PAGE if frames else None

    def environment_of(self, kind):
        """The environment the first process of that kind started with."""
        for pid in sorted(self.tree()):
            if self.kind(pid) == kind:
                entries = _read(pid, "environ").split(b"\0")
                return dict(entry.decode().partition("=")[::2] for entry in entries if entry)
        return {}

    def rendering(self):
        """The variables that chose how its web process draws (GSK_RENDERER, WEBKIT_*), as that
        process started with them."""
        return {variable: value for variable, value in sorted(self.environment_of("web").items())
                if variable == "GSK_RENDERER" or variable.startswith("WEBKIT_")}

    def exited(self):
        return self._process.poll() is not None

    def wait(self, timeout):
        """The exit status, or None when the program still runs after timeout seconds."""
        try:
            return self._process.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def stop(self, grace=10.0):
        """Ends the program and waits until none of its processes is left, so that the next run
        starts on a quiet machine."""
        self.tree()
        if self._process.poll() is None:
            self._process.send_signal(signal.SIGTERM)
        deadline = time.monotonic() + grace
        while time.monotonic() < deadline:
            self._process.poll()
            if not any(_alive(pid) for pid in self._seen):
                return
            time.sleep(0.05)
        for pid in self._seen:
            if _alive(pid):
                try:
                    os.kill(pid, signal.SIGKILL)
                except OSError:
                    pass
        self._process.wait()


def output_tail(log_path):
    """The last lines a program wrote to its log, to show why a run failed."""
    with open(log_path, errors="replace") as log:
        return "".join(log.readlines()[-20:])


def await_report(server, program, event, deadline, label):
    """The moment the page reported the event to the server, or None, said on standard error,
    when the program exited or the deadline (monotonic) passed first."""
    while True:
        moment = server.wait_for(event, min(deadline, time.monotonic() + 0.2))
        if moment is not None:
            return moment
        if program.exited() or time.monotonic() >= deadline:
            why = "it exited" if program.exited() else "timed out"
            print(f"{label}: no {event} ({why}); the end of its output:", file=sys.stderr)
            return None


def run_once(command, environment, log_path, label, observe, progress):
    """Runs the program once, hands it to observe for its result, then stops it and all its
    processes. When observe finds nothing (None), the end of the program's output is shown."""
    with open(log_path, "wb") as log:
        program = Program(command, environment, log)
        try:
            result = observe(program)
        finally:
            program.stop()
    if result is None:
        print(output_tail(log_path), file=sys.stderr)
    progress(label + (" done" if result else " FAILED"))
    return result

"""A program under test with its whole process tree: its window's process and the engine's
web and network processes (behind their sandbox launchers)."""

import os
import signal
import subprocess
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


def _alive(pid):
    stat = _read(pid, "stat")
    return bool(stat) and stat.rpartition(b")")[2].split()[0] != b"Z"


class Program:
    def __init__(self, command, environment, log):
        self.start = time.monotonic()
        self._process = subprocess.Popen(command, env=environment, stdin=subprocess.DEVNULL,
                                         stdout=log, stderr=subprocess.STDOUT,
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
        """Proportional set size in bytes of the whole tree, by kind of process."""
        by_kind = {}
        for pid in self.tree():
            for line in _read(pid, "smaps_rollup").decode().splitlines():
                if line.startswith("Pss:"):
                    kind = self.kind(pid)
                    by_kind[kind] = by_kind.get(kind, 0) + int(line.split()[1]) * 1024
        return by_kind

    def environment_of(self, kind):
        """The environment the first process of that kind started with."""
        for pid in sorted(self.tree()):
            if self.kind(pid) == kind:
                entries = _read(pid, "environ").split(b"\0")
                return dict(entry.decode().partition("=")[::2] for entry in entries if entry)
        return {}

    def exited(self):
        return self._process.poll() is not None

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

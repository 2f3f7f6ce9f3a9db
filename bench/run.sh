#!/usr/bin/env bash
# Benchmarks Velmo against a bare host of the same engine and against surf: start-up, first
# frame and memory; scrolling and pages that move by themselves, in maximised windows under a
# window manager; and Velmo's page capture against its encoder alone. Builds what it runs, then
# measures under displays and a session bus of its own.
# Usage: bash bench/run.sh [--rounds N] [--warmups N] [--quiet] [--sections LIST]
#                          [--variant NAME:VARIABLE=VALUE,...]
set -euo pipefail
bench=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$bench")
bash "$top/deps.sh" bench

# Velmo reads no command line, so its start page is built in: a free port is chosen first and
# the page server takes it up again once the programs are built.
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
build=${VELMO_BENCH_BUILD_DIR:-$top/build-bench}
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVELMO_BUILD_TESTS=OFF \
    -DVELMO_BUILD_BENCH=ON -DVELMO_START_PAGE="http://127.0.0.1:$port/page" >/dev/null
cmake --build "$build" -j"$(nproc)" --target velmo velmo-bare-host velmo-capture-probe >/dev/null

runtime=$(mktemp -d /tmp/velmo-bench-runtime-XXXXXX)
chmod 700 "$runtime"
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR=$runtime
unset DBUS_SESSION_BUS_ADDRESS DISPLAY WAYLAND_DISPLAY

# The session bus's services print to its standard output: the tables leave by fd 3 instead.
{
    xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24 -nolisten tcp" \
        dbus-run-session -- python3 -B "$bench/bench.py" --output-fd 3 --port "$port" \
        --build "$build" "$@" >&2
} 3>&1

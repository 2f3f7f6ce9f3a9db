#!/usr/bin/env bash
# Installs what the build and the tests need, builds, and runs every test under a session bus and
# displays of its own: an X server (Xvfb) bare, the same X server with a window manager (openbox),
# and a headless Wayland compositor (mutter). Each service is started here and stopped by its PID.
# Tests labelled "wm" run under the window manager, tests labelled "wayland" under the
# compositor, all others on the bare X server. Usage: bash check.sh [ctest options]
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
bash "$top/deps.sh" check

build=${VELMO_BUILD_DIR:-$top/build}
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)"

# A private runtime folder: the session bus, the compositor's socket, the web engine's sandbox
# and the accessibility bus live there, and nothing of the caller's desktop leaks into the tests.
runtime=$(mktemp -d /tmp/velmo-runtime-XXXXXX)
chmod 700 "$runtime"
services=()
stop() {
    local pid=$1
    kill "$pid" 2>/dev/null || return 0
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}
cleanup() {
    for ((i = ${#services[@]} - 1; i >= 0; i--)); do stop "${services[i]}"; done
    rm -rf "$runtime"
}
trap cleanup EXIT
export XDG_RUNTIME_DIR=$runtime
unset DBUS_SESSION_BUS_ADDRESS DISPLAY WAYLAND_DISPLAY GDK_BACKEND

# Waits up to ten seconds for a condition, or gives up naming the service and showing what the
# services have written.
await() {
    local what=$1
    shift
    for _ in $(seq 100); do "$@" && return 0; sleep 0.1; done
    echo "check.sh: $what did not start" >&2
    tail -n 20 "$runtime"/*.log >&2 || true
    exit 1
}

dbus-daemon --session --nofork --nopidfile --address="unix:path=$runtime/bus" \
    2>"$runtime/dbus.log" &
services+=($!)
export DBUS_SESSION_BUS_ADDRESS=unix:path=$runtime/bus
await "the session bus" test -S "$runtime/bus"

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$runtime/display" 2>"$runtime/xvfb.log" &
services+=($!)
await "the X server" test -s "$runtime/display"
export DISPLAY=:$(cat "$runtime/display")

passed=0
failed=0
# Runs one ctest phase and adds its counts to the totals.
phase() {
    local log=$runtime/ctest.log
    local result=0
    (cd "$build" && ctest --output-on-failure "$@") 2>&1 | tee "$log" || result=1
    local line
    line=$(grep -E '[0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1 || true)
    if [[ $line =~ ([0-9]+)\ tests\ failed\ out\ of\ ([0-9]+) ]]; then
        failed=$((failed + BASH_REMATCH[1]))
        passed=$((passed + BASH_REMATCH[2] - BASH_REMATCH[1]))
    elif [ "$result" -ne 0 ]; then
        failed=$((failed + 1)) # ctest itself failed before it could count
    fi
    return 0
}

echo "== X11, no window manager"
GDK_BACKEND=x11 phase -LE 'wm|wayland' "$@"

echo "== X11 under openbox"
openbox --sm-disable >"$runtime/openbox.log" 2>&1 &
wm=$!
services+=($wm)
await "the window manager" sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' 
GDK_BACKEND=x11 phase -L wm "$@"
stop "$wm"

echo "== Wayland under mutter"
# A monitor of 2560 x 1600 device pixels offers the scales 1 and 2 (1280 x 800 at scale 2); each
# test program sets the one it wants.
mutter --headless --wayland --no-x11 --virtual-monitor 2560x1600 --wayland-display=velmo-wayland \
    >"$runtime/mutter.log" 2>&1 &
services+=($!)
await "the Wayland compositor" test -S "$runtime/velmo-wayland"
WAYLAND_DISPLAY=velmo-wayland GDK_BACKEND=wayland phase -L wayland "$@"

echo "check: $passed passed, $failed failed"
[ "$failed" -eq 0 ]

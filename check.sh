#!/usr/bin/env bash
# Installs what the build and the tests need, builds, and runs every test under a display and
# a session bus of its own. Usage: bash check.sh [ctest options]
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
bash "$top/deps.sh" check

build=${VELMO_BUILD_DIR:-$top/build}
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)"

# A private runtime folder and session bus: the web engine's sandbox and the accessibility
# bus live there, and nothing of the caller's desktop leaks into the tests.
runtime=$(mktemp -d /tmp/velmo-runtime-XXXXXX)
chmod 700 "$runtime"
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR=$runtime
unset DBUS_SESSION_BUS_ADDRESS DISPLAY WAYLAND_DISPLAY
export GDK_BACKEND=x11

cd "$build"
xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24 -nolisten tcp" \
    dbus-run-session -- ctest --output-on-failure "$@"

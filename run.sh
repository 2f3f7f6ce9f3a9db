#!/usr/bin/env bash
# Installs what is missing, builds Velmo and starts it. Usage: bash run.sh
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
bash "$top/deps.sh" run
build=${VELMO_BUILD_DIR:-$top/build}
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target velmo
exec "$build/velmo"

#!/usr/bin/env bash
# Installs the Debian 12 packages Velmo needs: "run" for building and running, "bench" for the
# benchmark as well, "check" for the tests (which run the benchmark once) as well. Uses sudo when
# not root; installs only what is missing. Recommended packages are left out, so the GStreamer
# plugins web media needs (H.264 and AAC, most of the web's video) are named here.
set -euo pipefail
build=(cmake g++ make pkg-config libglib2.0-dev-bin libgtk-4-dev libwebkitgtk-6.0-dev
       gstreamer1.0-libav gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-gl)
display=(xvfb xauth x11-utils dbus-daemon at-spi2-core fonts-dejavu-core)
bench=(python3 libx11-6 libxtst6 openbox surf)
check=(openbox mutter libgtest-dev libsoup-3.0-dev libx11-dev libxtst-dev libatspi2.0-dev desktop-file-utils
       appstream dpkg-dev file)
wanted=("${build[@]}")
case "${1:-run}" in
bench) wanted+=("${display[@]}" "${bench[@]}") ;;
check) wanted+=("${display[@]}" "${bench[@]}" "${check[@]}") ;;
esac

missing=()
for package in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
        missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"

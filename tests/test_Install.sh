#!/usr/bin/env bash
# The files a desktop reads about Velmo: valid, installed where a desktop looks for them under
# any prefix, and packaged as a .deb whose dependencies this system satisfies.
# Usage: test_Install.sh BUILD_DIR APP_ID VERSION
set -euo pipefail
build=$1 id=$2 version=$3
work=$(mktemp -d /tmp/velmo-install-XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

echo "== validation"
desktop-file-validate "$build/resources/$id.desktop" || fail "desktop entry"
appstreamcli validate --no-net "$build/resources/$id.metainfo.xml" || fail "metainfo"

echo "== one version everywhere"
grep -qx "X-Velmo-FileVersion=$version" "$build/resources/$id.desktop" ||
    fail "desktop entry does not carry $version"
grep -q "<release version=\"$version\"" "$build/resources/$id.metainfo.xml" ||
    fail "metainfo release is not $version"

echo "== install into a temporary prefix"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
expected=(bin/velmo
          share/applications/$id.desktop
          share/metainfo/$id.metainfo.xml
          share/icons/hicolor/scalable/apps/$id.svg)
for size in 16 32 48 64 128 256; do
    expected+=("share/icons/hicolor/${size}x$size/apps/$id.png")
    file -b "$prefix/share/icons/hicolor/${size}x$size/apps/$id.png" |
        grep -q "^PNG image data, $size x $size, 8-bit/color RGBA" || fail "icon at $size is not $size x $size RGBA"
done
diff <(printf '%s\n' "${expected[@]}" | sort) <(cd "$prefix" && find . -type f | sed 's|^\./||' | sort) ||
    fail "installed files differ from the expected list"
[ -x "$prefix/bin/velmo" ] || fail "the executable is not executable"
entry=$prefix/share/applications/$id.desktop
grep -qx "Icon=$id" "$entry" || fail "the entry's icon is not $id"
grep -qx "Exec=velmo" "$entry" || fail "the entry does not start velmo"

echo "== Debian package"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/deb" >/dev/null
deb=$(ls "$work"/deb/velmo_*.deb)
dpkg-deb -f "$deb" Package Version Architecture Depends
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version is not $version"
depends=$(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/(.*//; s/ //g')
for package in libgtk-4-1 libwebkitgtk-6.0-4 libglib2.0-0 libc6 libstdc++6 hicolor-icon-theme; do
    grep -qxF "$package" <<<"$depends" || fail "the package does not depend on $package"
done
# Web media (H.264 and AAC above all) plays only with these beside the engine.
recommends=$(dpkg-deb -f "$deb" Recommends | tr ',' '\n' | sed 's/(.*//; s/ //g')
for package in gstreamer1.0-libav gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-gl; do
    grep -qxF "$package" <<<"$recommends" || fail "the package does not recommend $package"
done
contents=$(dpkg-deb -c "$deb" | awk '{print $NF}')
for file in "${expected[@]}"; do
    grep -qx "./usr/$file" <<<"$contents" || fail "the package lacks /usr/$file"
done
simulation=$(apt-get install -s "$deb" 2>&1) || fail "apt-get cannot install the package: $simulation"
echo "$simulation" | grep -E '^(Inst|Remv|Conf) ' || true
if echo "$simulation" | grep -E '^(Inst|Remv) ' | grep -qv '^Inst velmo '; then
    fail "installing the package would install or remove other packages"
fi

echo "$failures failed"
[ "$failures" -eq 0 ]

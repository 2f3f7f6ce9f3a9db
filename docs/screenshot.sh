#!/usr/bin/env bash
# Takes docs/velmo-window-scale2.png, the screenshot the AppStream metainfo shows: the window
# at GDK_SCALE=2 on a display of its own, showing a page served from this machine; and
# docs/velmo-loading.png, the window at scale 1 while a slow page loads, its progress along the
# address box. Not part of the build or the tests. Needs python3, xvfb, xwd (x11-apps) and
# convert (imagemagick).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d /tmp/velmo-screenshot-XXXXXX)
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$work"' EXIT

mkdir "$work/site"
cat >"$work/site/index.html" <<'HTML'
<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>Welcome</title>
<style>
  body { font-family: "DejaVu Sans", sans-serif; margin: 0; color: #1d2330; background: #f4f6fa; }
  header { background: linear-gradient(90deg, #ff4d6d, #7b3fe4 55%, #2d7ff9); color: white;
           padding: 28px 36px; }
  h1 { margin: 0 0 6px; font-size: 30px; }
  main { display: flex; gap: 18px; padding: 24px 36px; }
  section { background: white; border-radius: 8px; padding: 14px 18px; flex: 1;
            box-shadow: 0 1px 3px rgba(0, 0, 0, .15); }
  h2 { font-size: 16px; margin: 0 0 6px; }
  p { font-size: 13px; line-height: 1.45; margin: 0; }
</style></head>
<body>
  <header><h1>Welcome</h1><p>A page served from this machine.</p></header>
  <main>
    <section><h2>Browse</h2><p>Type an address and press Return, or use back, forward and reload.</p></section>
    <section><h2>Zoom</h2><p>The slider zooms the page from 0 to 300 percent.</p></section>
    <section><h2>Capture</h2><p>The camera saves the visible page as a PNG or JPEG picture.</p></section>
  </main>
</body></html>
HTML
port=8765
# The site, and under /slow a page that answers only after a minute.
python3 - "$work/site" "$port" >/dev/null 2>&1 <<'PY' &
import functools, http.server, sys, time
class Handler(http.server.SimpleHTTPRequestHandler):
    def do_GET(self):
        if self.path == "/slow":
            time.sleep(60)
        super().do_GET()
handler = functools.partial(Handler, directory=sys.argv[1])
http.server.ThreadingHTTPServer(("127.0.0.1", int(sys.argv[2])), handler).serve_forever()
PY

mkdir -m 700 "$work/runtime"
# Builds Velmo with the given start page, starts it on a display of the given size and scale,
# waits for a window whose title starts with the given text, lets it paint for the given
# seconds and writes the screen to the given file.
shoot() {
    local page=$1 scale=$2 screen=$3 title=$4 settle=$5 out=$6
    cmake -S "$top" -B "$work/build" -DVELMO_BUILD_TESTS=OFF \
        -DVELMO_START_PAGE="http://127.0.0.1:$port$page" >/dev/null
    cmake --build "$work/build" --target velmo -j2 >/dev/null
    XDG_RUNTIME_DIR=$work/runtime GDK_BACKEND=x11 GDK_SCALE=$scale VELMO=$work/build/velmo \
    OUT=$out TITLE=$title SETTLE=$settle \
    xvfb-run --auto-servernum --server-args="-screen 0 ${screen}x24 -nolisten tcp" \
        dbus-run-session -- bash -c '
            HOME=$XDG_RUNTIME_DIR XDG_DATA_HOME=$XDG_RUNTIME_DIR/data XDG_CACHE_HOME=$XDG_RUNTIME_DIR/cache "$VELMO" &
            for _ in $(seq 100); do
                xprop -name "$TITLE" WM_NAME >/dev/null 2>&1 && break
                sleep 0.2
            done
            sleep "$SETTLE"
            xwd -root -silent | convert xwd:- "PNG24:$OUT"
            kill %1' 2>/dev/null
    echo "wrote $out"
}

# 704 x 455 logical pixels, twice that on the screen; the page paints a moment after its title
# arrives.
shoot / 2 1408x910 "Velmo? + Welcome" 3 "$top/docs/velmo-window-scale2.png"
# The same window at scale 1, two seconds into a start page that takes a minute.
shoot /slow 1 704x455 "Velmo?" 2 "$top/docs/velmo-loading.png"

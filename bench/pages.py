"""The test pages. Each reports its own onload and, two animation frames later, its first
painted frame back to the server that served it, so every program is timed by the same engine
events. The scrolling pages also scroll themselves and time their own frames (SCROLL_SCRIPT)."""

import random
import struct
import zlib

REPORT_SCRIPT = """<script>
addEventListener("load", () => {
  const report = (event) => fetch("/report/%(token)s/" + event, {method: "POST", keepalive: true});
  report("onload");
  requestAnimationFrame(() => requestAnimationFrame(() => report("frame")));
});
</script>"""

WORDS = ("engine window frame paint layout style script parser network cache render "
         "texture glyph pixel scroll zoom address history cookie socket buffer thread "
         "process memory surface layer tile compositor").split()


def _document(title, token, body, head=""):
    return ("<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
            f"<title>{title}</title>\n{REPORT_SCRIPT % {'token': token}}\n{head}</head>\n"
            f"<body>\n{body}</body></html>\n")


def _svg(shapes, rng):
    parts = ['<svg xmlns="http://www.w3.org/2000/svg" width="640" height="160" '
             'viewBox="0 0 640 160">']
    for _ in range(shapes):
        x, y = rng.randrange(640), rng.randrange(160)
        colour = f"#{rng.randrange(0x1000000):06x}"
        if rng.random() < 0.5:
            parts.append(f'<circle cx="{x}" cy="{y}" r="{rng.randrange(4, 30)}" '
                         f'fill="{colour}" fill-opacity="0.6"/>')
        else:
            parts.append(f'<path d="M{x} {y} q 40 -60 80 0 t 80 0" stroke="{colour}" '
                         'stroke-width="3" fill="none"/>')
    parts.append("</svg>")
    return "".join(parts)


def small(token):
    """About 2 KB: a heading, a few paragraphs and one small drawing."""
    rng = random.Random(1)
    body = "<h1>Small page</h1>\n"
    for n in range(4):
        body += "<p>" + " ".join(rng.choice(WORDS) for _ in range(40)) + "</p>\n"
    body += _svg(6, rng) + "\n"
    return _document("Small page", token, body)


def large(token, head=""):
    """About 2 MB: a few thousand paragraphs with inline drawings between them."""
    rng = random.Random(2)
    body = ["<h1>Large page</h1>\n"]
    for n in range(3200):
        if n % 75 == 0:
            body.append(_svg(60, rng) + "\n")
        body.append(f"<p id=\"p{n}\">" + " ".join(rng.choice(WORDS) for _ in range(80)) +
                    "</p>\n")
    return _document("Large page", token, "".join(body), head)


PAGES = {"small": small, "2 MB": large}

# Scrolls the page by the page itself, then leaves it to the wheel, and reports the frames of
# each to the server as JSON:
# - "page-start" at the first frame of the page's own scrolling, which moves STEP pixels in
#   every animation frame for PAGE_MS, then "page" with the frames' timestamps and the size of
#   the view;
# - back at the top, "wheel-ready", then from the first wheel event for WHEEL_MS every frame's
#   timestamp and scrollY as "wheel".
SCROLL_SCRIPT = """<script>
(() => {
  const STEP = 8, SETTLE_MS = 1500, PAGE_MS = 5000, WHEEL_MS = 3000;
  const report = (event, data) => fetch("/report/%(token)s/" + event,
      {method: "POST", body: data ? JSON.stringify(data) : ""});
  function byWheel() {
    const start = performance.now(), frames = [];
    const frame = (now) => {
      frames.push([now, scrollY]);
      if (now - start < WHEEL_MS) requestAnimationFrame(frame);
      else report("wheel", {start, frames});
    };
    requestAnimationFrame(frame);
  }
  function byPage() {
    let start = null;
    const times = [];
    const frame = (now) => {
      if (start === null) { start = now; report("page-start"); }
      times.push(now);
      if (now - start < PAGE_MS) {
        scrollBy(0, STEP);
        requestAnimationFrame(frame);
        return;
      }
      report("page", {times, width: innerWidth, height: innerHeight});
      scrollTo(0, 0);
      addEventListener("wheel", byWheel, {once: true, passive: true});
      requestAnimationFrame(() => requestAnimationFrame(() => report("wheel-ready")));
    };
    requestAnimationFrame(frame);
  }
  addEventListener("load", () => setTimeout(byPage, SETTLE_MS));
})();
</script>"""

ARTICLE_STYLE = """<style>
body { margin: 0; font: 17px/1.6 serif; background: #f4f1ea; color: #222; }
article { max-width: 760px; margin: 0 auto; padding: 24px 32px; background: #fff;
          box-shadow: 0 0 40px rgba(0, 0, 0, 0.25); }
h1, h2 { font-family: sans-serif; text-shadow: 0 2px 4px rgba(0, 0, 0, 0.35); }
figure { margin: 32px 0; border-radius: 12px; overflow: hidden;
         box-shadow: 0 10px 30px rgba(0, 0, 0, 0.45); }
figure img { display: block; width: 100%%; height: auto; }
figcaption { padding: 8px 12px; font: italic 14px sans-serif; background: rgba(0, 0, 0, 0.05); }
blockquote { margin: 24px 0; padding: 12px 20px; border-left: 6px solid #b35;
             box-shadow: 4px 4px 16px rgba(0, 0, 0, 0.3); background: #fdf7f9; }
</style>"""

IMAGE_SIZE = (960, 540)
IMAGE_COUNT = 6


def _png(width, height, seed):
    """A photograph-like picture: colour gradients with fine noise, so that it neither
    compresses to nothing nor draws as one flat colour."""
    rng = random.Random(seed)
    base = [rng.randrange(256) for _ in range(3)]
    noise = bytes(rng.randrange(24) for _ in range(width * 3 + 97))
    rows = []
    for y in range(height):
        row = bytearray(width * 3)
        for channel in range(3):
            start = (base[channel] + y * (channel + 1) // 3) % 200
            row[channel::3] = bytes((start + x * (3 - channel) // 8) % 232
                                    for x in range(width))
        offset = (y * 31) % 97
        row = bytes(value + noise[offset + index] for index, value in enumerate(row))
        rows.append(b"\0" + row)

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2,
                                                                 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(b"".join(rows), 6)) + chunk(b"IEND", b""))


_images = None


def article_images():
    """The article's pictures, path -> PNG bytes, made once."""
    global _images
    if _images is None:
        _images = {f"/image/{n}.png": _png(*IMAGE_SIZE, n) for n in range(IMAGE_COUNT)}
    return _images


def article(token, head=""):
    """A long article: 48 sections of text, each with a large picture in a rounded, shadowed
    frame, scaled to the column, and now and then a shadowed quotation."""
    rng = random.Random(3)
    paths = sorted(article_images())
    body = ["<article><h1>A long article</h1>\n"]
    for n in range(48):
        body.append(f"<h2>Section {n + 1}</h2>\n")
        for _ in range(3):
            body.append("<p>" + " ".join(rng.choice(WORDS) for _ in range(70)) + "</p>\n")
        width, height = IMAGE_SIZE
        body.append(f'<figure><img src="{paths[n % len(paths)]}" width="{width}" '
                    f'height="{height}" alt=""><figcaption>Figure {n + 1}</figcaption></figure>\n')
        if n % 4 == 1:
            body.append("<blockquote>" + " ".join(rng.choice(WORDS) for _ in range(30)) +
                        "</blockquote>\n")
    body.append("</article>\n")
    return _document("Long article", token, "".join(body), ARTICLE_STYLE + "\n" + head)


def scrolling(page):
    """The page with the script that scrolls it and times its frames."""
    return lambda token: page(token, SCROLL_SCRIPT % {"token": token})


SCROLL_PAGES = {"2 MB": scrolling(large), "article": scrolling(article)}

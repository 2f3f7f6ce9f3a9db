"""The test pages. Each reports its own onload and, two animation frames later, its first
painted frame back to the server that served it, so every program is timed by the same engine
events. The scrolling pages also scroll themselves and time their own frames (SCROLL_SCRIPT)."""

import os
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


# Times a page that moves by itself: from SETTLE_MS after the load (after the video has begun
# to play, on the video page) "motion-start", then after MOTION_MS "motion" with every
# animation frame's timestamp and, on the video page, the video frames decoded and dropped
# meanwhile (its playback quality) and those presented (requestVideoFrameCallback). The clip
# lasts 6 s: it is timed within its first play.
MOTION_SCRIPT = """<script>
(() => {
  const SETTLE_MS = 500, MOTION_MS = 4000;
  const report = (event, data) => fetch("/report/%(token)s/" + event,
      {method: "POST", body: data ? JSON.stringify(data) : ""});
  let video = null, presented = 0;
  const shown = () => {
    const quality = video.getVideoPlaybackQuality();
    return [quality.totalVideoFrames, quality.droppedVideoFrames, presented];
  };
  function measure() {
    let start = null, before;
    const times = [];
    const frame = (now) => {
      if (start === null) {
        start = now;
        before = video && shown();
        report("motion-start");
      }
      times.push(now);
      if (now - start < MOTION_MS) { requestAnimationFrame(frame); return; }
      const after = video && shown();
      const change = (index) => video && after[index] - before[index];
      report("motion", {times, video: change(0), dropped: change(1), presented: change(2),
                        width: innerWidth, height: innerHeight});
    };
    requestAnimationFrame(frame);
  }
  addEventListener("load", () => {
    video = document.querySelector("video");
    const count = () => { presented++; video.requestVideoFrameCallback(count); };
    if (video) video.requestVideoFrameCallback(count);
    const begin = () => setTimeout(measure, SETTLE_MS);
    if (!video || !video.paused) begin();
    else video.addEventListener("playing", begin, {once: true});
  });
})();
</script>"""

ANIMATION_STYLE = """<style>
body { margin: 0; background: linear-gradient(#1d2b3a, #3a2b1d); height: 100vh; overflow: hidden; }
.card { position: absolute; width: 180px; height: 120px; border-radius: 14px;
        background: linear-gradient(135deg, #f6d365, #fda085);
        box-shadow: 0 12px 28px rgba(0, 0, 0, 0.5); animation: turn 4s linear infinite; }
.card:nth-child(even) { animation: pulse 2s ease-in-out infinite alternate; }
.runner { position: absolute; top: 70%%; width: 60px; height: 60px; border-radius: 50%%;
          background: #6cf; animation: run 3s ease-in-out infinite alternate; }
@keyframes turn { to { transform: rotate(360deg); } }
@keyframes pulse { from { transform: scale(0.8); opacity: 0.4; } to { transform: scale(1.1); } }
@keyframes run { from { left: 5%%; } to { left: 90%%; } }
</style>"""


def animation(token):
    """Twelve shadowed cards turning and pulsing (transform, opacity) and a ball running across
    (left, which lays the page out again in every frame)."""
    cards = "".join(f'<div class="card" style="left: {80 + (n % 6) * 190}px; '
                    f'top: {60 + (n // 6) * 200}px"></div>' for n in range(12))
    return _document("Animation", token, cards + '<div class="runner"></div>\n',
                     ANIMATION_STYLE + "\n" + MOTION_SCRIPT % {"token": token})


VIDEO_PATH = "/media/clip.webm"
VIDEO_FILE = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "tests",
                          "media", "clip.webm")


def video(token):
    """The tests' 6 s clip playing, without sound, 960 pixels wide."""
    return _document("Video", token,
                     f'<video src="{VIDEO_PATH}" width="960" autoplay muted></video>\n',
                     MOTION_SCRIPT % {"token": token})


MOTION_PAGES = {"animation": animation, "video": video}

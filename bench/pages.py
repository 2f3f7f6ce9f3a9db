"""The two test pages. Each reports its own onload and, two animation frames later, its first
painted frame back to the server that served it, so every program is timed by the same engine
events."""

import random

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


def _document(title, token, body):
    return ("<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
            f"<title>{title}</title>\n{REPORT_SCRIPT % {'token': token}}\n</head>\n"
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


def large(token):
    """About 2 MB: a few thousand paragraphs with inline drawings between them."""
    rng = random.Random(2)
    body = ["<h1>Large page</h1>\n"]
    for n in range(3200):
        if n % 75 == 0:
            body.append(_svg(60, rng) + "\n")
        body.append(f"<p id=\"p{n}\">" + " ".join(rng.choice(WORDS) for _ in range(80)) +
                    "</p>\n")
    return _document("Large page", token, "".join(body))


PAGES = {"small": small, "2 MB": large}

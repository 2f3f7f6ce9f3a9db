"""Motion section: what the rendering path costs on a page that moves by itself, in the same
maximised windows as the scrolling section: CSS animations (transforms, opacity and a property
that lays the page out again) and a playing video. The page times its own frames for 4 s and
counts the video's frames; the bench reads the CPU time of the whole process tree meanwhile."""

import pages
from scroll import ScrollSection


class MotionSection(ScrollSection):
    title = "Motion"
    pages = pages.MOTION_PAGES
    modes = [("motion", "4 s")]
    columns = [("fps", "frames/s", 1), ("p95", "p95 interval ms", 1),
               ("long", "over 33 ms %", 1), ("video", "video frames/s", 1),
               ("dropped", "dropped", 0), ("presented", "presented/s", 1), ("cpu", "CPU s/s", 2),
               ("server", "X server s/s", 2)]
    explanation = ["Animation frames timed by the page (requestAnimationFrame); video frames "
                   "as the video's playback quality counts them (decoded, and dropped),",
                   "presented as requestVideoFrameCallback tells them.",
                   "CPU: seconds of CPU of the whole process tree per second; X server: the same "
                   "for the display's server."]

    @staticmethod
    def resources(page):
        if page != "video":
            return None
        with open(pages.VIDEO_FILE, "rb") as clip:
            return {pages.VIDEO_PATH: clip.read()}

    def _observe(self, program, label, name):
        timed = self._timed(program, "motion-start", "motion", program.start + self.timeout, label)
        if timed is None:
            return None
        figures, report = timed
        seconds = (report["times"][-1] - report["times"][0]) / 1000
        if report["video"] is not None and seconds > 0:
            figures["video"] = report["video"] / seconds
            figures["dropped"] = report["dropped"]
            figures["presented"] = report["presented"] / seconds
        self._note_view(program, name, report)
        return {"motion": figures}

#!/usr/bin/python3
"""The page's frame rate in a real headless browser, measured by the page's own frame timer.

    bench/web_frame_rate.py [--page-dir build/web/app] [--size 1280x720 --size 800x450]
                            [--scene Zintaro --scene 1-1 --scene menu] [--frames 360]

For every size and scene it prints the frames per second over the page's last 240 frames, the
first drawn frame after navigation, where the page's own time of a frame goes (game update, draw
submission) and the machine's load average, which these figures depend on."""
import argparse
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
import browser  # noqa: E402


def measure(pages, size, scene, frames, extra):
    w, h = size
    b = browser.Browser(w, h)
    try:
        query = "" if scene == "menu" else "?scene=%s&seed=1&autopilot" % scene
        if extra:
            query += ("&" if query else "?") + extra
        b.navigate(pages.url("vollary.html" + query))
        b.wait_for("globalThis.vollaryStats && vollaryStats.frames >= 5", deadline=120)
        first = b.evaluate("vollaryStats.firstFrameMs")
        b.wait_frames(frames, deadline=600)
        s = b.evaluate("vollaryStats")
        return first, s
    finally:
        b.close()


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--page-dir", default=os.path.join(here, "..", "build", "web", "app"))
    p.add_argument("--size", action="append", help="WxH in CSS pixels")
    p.add_argument("--scene", action="append", help="a scene name, or menu for the start menu")
    p.add_argument("--frames", type=int, default=360)
    p.add_argument("--query", default="", help="more of the page's query, e.g. quality=high")
    a = p.parse_args()
    sizes = [tuple(int(v) for v in s.split("x")) for s in (a.size or ["1280x720", "800x450"])]
    scenes = a.scene or ["Zintaro"]
    pages = browser.PageServer(os.path.abspath(a.page_dir))
    try:
        for size in sizes:
            for scene in scenes:
                load = os.getloadavg()[0]
                first, s = measure(pages, size, scene, a.frames, a.query)
                phases = " ".join("%s %.2f ms" % (k, s[k]) for k in ("updateMs", "drawMs") if k in s)
                quality = " quality %s" % s["quality"] if "quality" in s else ""
                print("%dx%d %-8s %5.1f fps  first frame %4.0f ms  %s%s  load %.1f..%.1f" %
                      (size[0], size[1], scene, s.get("fps", 0), first, phases, quality, load, os.getloadavg()[0]),
                      flush=True)
    finally:
        pages.close()


if __name__ == "__main__":
    main()

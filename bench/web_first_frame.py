#!/usr/bin/python3
"""The page's first frame against a bare WebGL 2 page (bench/anchors/bare_page.cpp, built by the same
emscripten with the game's context attributes), each in a fresh headless browser with an empty cache,
taken in turns so the machine's load weighs on both alike.

    bench/web_first_frame.py [--page-dir build/web/app] [--size 1280x720] [--repeats 7] [--query scene=Zintaro]

Both pages report `vollaryStats.firstFrameMs`, the first drawn frame from the start of navigation.
It prints the median of each, their ratio (goal: at most 2) and the machine's load average."""
import argparse
import os
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
import browser  # noqa: E402


def first_frame(pages, page, size, starts=None):
    b = browser.Browser(*size)
    try:
        b.navigate(pages.url(page))
        first = b.wait_for("globalThis.vollaryStats && vollaryStats.firstFrameMs > 0 && vollaryStats.firstFrameMs",
                           deadline=120)
        if starts is not None:
            starts.append(b.evaluate("vollaryStats.mainMs || 0"))
        return first
    finally:
        b.close()


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--page-dir", default=os.path.join(here, "..", "build", "web", "app"))
    p.add_argument("--size", default="1280x720", help="WxH in CSS pixels")
    p.add_argument("--repeats", type=int, default=7)
    p.add_argument("--query", default="", help="the game page's query, e.g. scene=Zintaro")
    a = p.parse_args()
    size = tuple(int(v) for v in a.size.split("x"))
    pages = browser.PageServer(os.path.abspath(a.page_dir))
    game = "vollary.html" + ("?" + a.query if a.query else "")
    bare, ours, mains = [], [], []
    load0 = os.getloadavg()[0]
    try:
        for _ in range(a.repeats):
            bare.append(first_frame(pages, "bare_page.html", size))
            ours.append(first_frame(pages, game, size, mains))
    finally:
        pages.close()
    b, g = statistics.median(bare), statistics.median(ours)
    print("first frame (median of %d, %dx%d): bare page %.0f ms, %s %.0f ms, ratio %.2f (goal <= 2); load %.1f..%.1f"
          % (a.repeats, size[0], size[1], b, game, g, g / b, load0, os.getloadavg()[0]), flush=True)
    print("  bare: %s\n  game: %s\n  the game's main() began at: %s" % (
        " ".join("%.0f" % v for v in bare), " ".join("%.0f" % v for v in ours), " ".join("%.0f" % v for v in mains)))


if __name__ == "__main__":
    main()

"""Replays across builds: runs recorded by the desktop build play under node, with the browser
build's own code, to the same bird in every frame (their traces are the same text), and the page's
recordings play the same on the desktop (see page_test.py)."""
import json
import os
import subprocess
import sys
import tempfile
import unittest

NATIVE = os.environ.get("VOLLARY_NATIVE_GAME", "")
HEADLESS_JS = os.environ.get("VOLLARY_HEADLESS_JS", "")
NODE = os.environ.get("VOLLARY_NODE", "node")

MENU_TO_TWO_RUNS = [
    {"frame": 5, "click": "Start Game"}, {"frame": 10, "click": "Play Arcade"},
    {"frame": 60, "key": "space", "action": "down"}, {"frame": 62, "key": "space", "action": "up"},
    {"frame": 90, "mouse": "down", "at": [300, 700]}, {"frame": 91, "mouse": "up", "at": [300, 700]},
    {"frame": 400, "click": "Try again"},
    {"frame": 430, "touch": "began", "id": 4, "at": [500, 900]}, {"frame": 433, "touch": "ended", "id": 4, "at": [500, 900]},
    {"frame": 450, "key": "space", "action": "down"}, {"frame": 452, "key": "space", "action": "up"},
    {"frame": 520, "settings": {"PitchOn": 0}},
    {"frame": 540, "key": "space", "action": "down"}, {"frame": 541, "key": "space", "action": "up"},
]


def native_replay_trace(replay, trace):
    """The desktop build plays a replay; its trace."""
    r = subprocess.run([NATIVE, "--headless", "--quiet", "--replay", replay, "--trace", trace],
                       capture_output=True, text=True, timeout=600)
    assert r.returncode == 0, r.stderr
    with open(trace) as f:
        return f.read()


def node_replay_trace(replay, trace):
    r = subprocess.run([NODE, "--no-experimental-fetch", HEADLESS_JS, "--quiet", "--replay", replay, "--trace", trace],
                       capture_output=True, text=True, timeout=600)
    # node prints the line of the program it failed in, which is the whole program: keep the end.
    assert r.returncode == 0, (r.stdout + r.stderr)[-2000:]
    with open(trace) as f:
        return f.read()


def first_difference(a, b):
    la, lb = a.splitlines(), b.splitlines()
    for i, (x, y) in enumerate(zip(la, lb)):
        if x != y:
            return "line %d:\n  %s\n  %s" % (i, x, y)
    return None if len(la) == len(lb) else "%d lines against %d" % (len(la), len(lb))


class CrossBuildReplays(unittest.TestCase):
    def setUp(self):
        if not os.path.exists(NATIVE) or not os.path.exists(HEADLESS_JS):
            raise unittest.SkipTest("needs the desktop's release build and vollary-headless.js")
        self.dir = tempfile.TemporaryDirectory(prefix="vollary-cross-")
        self.path = lambda name: os.path.join(self.dir.name, name)

    def tearDown(self):
        self.dir.cleanup()

    def record(self, name, args, script=None):
        """A desktop run recorded with --record; its replay and its own trace."""
        cmd = [NATIVE, "--headless", "--quiet", "--data-dir", self.path(name + "-data"),
               "--record", self.path(name + ".vrp"), "--trace", self.path(name + "-live.jsonl")] + args
        if script is not None:
            with open(self.path(name + ".json"), "w") as f:
                json.dump(script, f)
            cmd += ["--script", self.path(name + ".json")]
        r = subprocess.run(cmd, capture_output=True, text=True, timeout=600)
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(self.path(name + "-live.jsonl")) as f:
            return self.path(name + ".vrp"), f.read()

    def test_DesktopRecordingsFlyTheSameBirdUnderNode(self):
        cases = [
            ("arcade", ["--scene", "Zintaro", "--autopilot", "--seed", "5", "--frames", "3000"], None),
            ("adventure", ["--scene", "1-3", "--autopilot", "--seed", "9", "--frames", "2500"], None),
            ("menu", ["--seed", "3", "--frames", "900"], MENU_TO_TWO_RUNS),
            ("fast", ["--scene", "Zintaro", "--autopilot", "--seed", "2", "--frames", "3000", "--dt", "0.0069444"], None),
        ]
        for name, args, script in cases:
            with self.subTest(name):
                replay, live = self.record(name, args, script)
                on_node = node_replay_trace(replay, self.path(name + "-node.jsonl"))
                self.assertIsNone(first_difference(live, on_node))
                self.assertGreater(len(live.splitlines()), 500)

    def test_ABadReplayIsRefusedUnderNodeWithOneLine(self):
        bad = self.path("bad.vrp")
        with open(bad, "wb") as f:
            f.write(b"VRPL\x01\x031.6\x05")
        r = subprocess.run([NODE, "--no-experimental-fetch", HEADLESS_JS, "--replay", bad],
                           capture_output=True, text=True, timeout=120)
        self.assertEqual(r.returncode, 2)
        lines = [l for l in r.stderr.splitlines() if l.strip()]
        self.assertEqual(len(lines), 1, r.stderr)
        self.assertIn("is refused", lines[0])


if __name__ == "__main__":
    unittest.main()

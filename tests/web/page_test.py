"""The game as a web page, in a real headless browser: drawn, clicked, flown, reloaded, and talking
to a real ranking server on loopback. Screenshots are checked by region, as the window tests do."""
import base64
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser  # noqa: E402

PAGE_DIR = os.environ.get("VOLLARY_PAGE_DIR", "")
SERVER = os.environ.get("VOLLARY_RANKING_SERVER", "")
W, H = 800, 450
SETTINGS_KEY = "vollary:/vollary/settings.db"


def orange(r, g, b):
    return r > 170 and 80 < g < 210 and b < 120 and r > g + 30


def green(r, g, b):
    return g > r + 40 and g > b + 40


def blueish(r, g, b):
    return b > r + 50


def yellow(r, g, b):
    return r > 200 and g > 170 and b < 110


def gold(r, g, b):
    return r > 180 and 130 < g < 220 and b < 100


class RankingServer:
    """The real ranking server on an ephemeral loopback port, in a temp dir."""

    def __init__(self, *extra):
        if not os.path.exists(SERVER):
            raise unittest.SkipTest("the ranking server is not built: " + SERVER)
        self.dir = tempfile.mkdtemp(prefix="vollary-page-server-")
        self.log = open(os.path.join(self.dir, "server.log"), "w+")
        self.proc = subprocess.Popen([SERVER, "--listen", "127.0.0.1:0", "--db", os.path.join(self.dir, "r.db"), *extra],
                                     stdout=subprocess.DEVNULL, stderr=self.log)
        end = time.time() + 60
        while True:
            self.log.flush()
            self.log.seek(0)
            m = re.search(r"listening on 127\.0\.0\.1:(\d+)", self.log.read())
            if m:
                self.port = int(m.group(1))
                break
            if self.proc.poll() is not None or time.time() > end:
                self.log.seek(0)
                raise RuntimeError("the ranking server did not start: " + self.log.read())
            time.sleep(0.05)
        self.url = "http://127.0.0.1:%d" % self.port

    def get(self, path):
        with urllib.request.urlopen(self.url + path, timeout=30) as r:
            return json.load(r)

    def close(self):
        self.proc.terminate()
        self.proc.wait(timeout=30)
        self.log.close()
        shutil.rmtree(self.dir, ignore_errors=True)


class PageTest(unittest.TestCase):
    def setUp(self):
        if not os.path.exists(os.path.join(PAGE_DIR, "vollary.html")):
            self.fail("the page is not built (cmake --build --preset web): " + PAGE_DIR)
        self.pages = browser.PageServer(PAGE_DIR)
        self.addCleanup(self.pages.close)
        self.b = browser.Browser(W, H)
        self.addCleanup(self.b.close)

    def open(self, query="", frames=10):
        # The game's log comes to the page's console only with verbose; the tests read it there.
        query = (query + "&" if query else "?") + "verbose"
        self.b.navigate(self.pages.url("vollary.html" + query))
        self.b.wait_for("globalThis.vollaryStats && vollaryStats.frames >= %d" % frames)

    def console(self):
        return "\n".join(self.b.console)

    def wait_console(self, pattern, deadline=60):
        end = time.time() + deadline
        while not re.search(pattern, self.console()):
            if time.time() > end:
                self.fail("no console line matches %r; console:\n%s" % (pattern, self.console()[-3000:]))
            self.b.evaluate("1")  # lets queued console events arrive
            time.sleep(0.05)

    def test_StartMenuClickedThroughToZintaro(self):
        self.open()
        menu = self.b.screenshot()
        self.assertGreater(menu.count(0.3, 0.0, 0.7, 0.15, yellow), 300, "title")
        self.assertGreater(menu.count(0.05, 0.12, 0.95, 0.95, blueish), 50000, "buttons")
        # "Start Game", then "Play Arcade" on the game mode screen, where they stand at this size.
        self.b.click(W * 0.5, H * 0.2)
        self.b.wait_frames(10)
        self.assertGreater(self.b.screenshot().count(0.2, 0.1, 0.8, 0.2, yellow), 300, "Select Game Mode")
        self.b.click(W * 0.5, H * 0.54)
        self.wait_console(r"Start achievement")
        self.b.wait_frames(30)
        pic = self.b.screenshot()
        self.assertGreater(pic.count(0.3, 0.0, 1.0, 0.8, green), 2000, "tubes")
        self.assertGreater(pic.count(0.1, 0.1, 0.7, 0.9, orange), 50, "bird")
        self.assertLess(pic.count(0.05, 0.12, 0.95, 0.95, blueish), 50000, "the menu is gone")

    def bird_y(self):
        return self.b.screenshot().mean_y(0.0, 0.0, 1.0, 0.75, orange)

    def assertRises(self, start, flap, what):
        for _ in range(3):
            flap()
            self.b.wait_frames(1)
        heights = []
        for _ in range(3):
            heights.append(self.bird_y())
            if heights[-1] is not None and heights[-1] < start - 5:
                return
        self.fail("%s did not raise the bird (screen y shrinks upwards): %s from %s" % (what, heights, start))

    def test_FlapsRaiseTheBirdAndACrashShowsGameOver(self):
        # A quarter of the speed: a screenshot takes dozens of frames here, and the bird falls from
        # its start. Three flaps lift it for seconds of game time, well under the ceiling, so the
        # screenshots that follow (slow on a loaded machine) find it up. A tap does the same on a phone.
        flaps = {"keys": lambda: self.b.press("Space", " ", 32), "taps": lambda: self.b.touch(W * 0.7, H * 0.5)}
        for what, flap in flaps.items():
            if what == "taps":
                self.b.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
            self.open("?scene=Zintaro&seed=1&dt=0.004", frames=5)
            before = self.bird_y()
            self.assertIsNotNone(before, "bird visible")
            self.assertRises(before, flap, what)
        self.b.console.clear()
        self.open("?scene=Zintaro&seed=1&dt=0.016667", frames=5)
        # Left alone, the bird falls to the ground and the run ends.
        self.wait_console(r"[Gg]ame ?[Oo]ver|dead=True", deadline=90)
        self.b.wait_frames(20)
        over = self.b.screenshot()
        self.assertGreater(over.count(0.0, 0.0, 1.0, 1.0, gold), 500, "Game Over window")
        self.assertGreater(over.count(0.0, 0.0, 1.0, 1.0, green), 3000, "Try again")

    def set_hidden(self, hidden):
        # What the browser does when the tab goes to the background (and comes back).
        self.b.evaluate("""(function(h) {
            Object.defineProperty(document, 'hidden', {value: h, configurable: true});
            Object.defineProperty(document, 'visibilityState', {value: h ? 'hidden' : 'visible', configurable: true});
            document.dispatchEvent(new Event('visibilitychange'));
        })(%s)""" % ("true" if hidden else "false"))

    def test_HiddenPagePausesTheRunAndTheSound(self):
        # Slow frames: the bird is still in the air when the page goes to the background.
        self.open("?scene=Zintaro&seed=1&dt=0.004", frames=5)
        self.b.press("Space", " ", 32)  # a gesture: the sound starts
        self.b.wait_frames(5)
        self.set_hidden(True)
        self.wait_console(r"The run is paused: the game lost the player's attention")
        self.assertEqual(self.b.evaluate("Module.vollaryAudio ? Module.vollaryAudio.held : null"), True,
                         "the sound is held while the page is hidden")
        self.set_hidden(False)
        self.b.wait_frames(20)
        self.assertEqual(self.b.evaluate("Module.vollaryAudio ? Module.vollaryAudio.held : null"), False)
        shown = self.b.screenshot()
        self.assertGreater(shown.count(0.0, 0.0, 1.0, 1.0, gold), 300, "the pause window is still up")

    def test_ARecordedRunReplaysNativelyAndUnderNode(self):
        """A run played in the page, with its wall-clock frame times and a player's keys, is kept
        as the best run in the page's storage; the desktop build and the browser build under node
        play that replay to the bird the page flew, in every frame."""
        native = os.environ.get("VOLLARY_NATIVE_GAME", "")
        headless_js = os.environ.get("VOLLARY_HEADLESS_JS", "")
        if not os.path.exists(native) or not os.path.exists(headless_js):
            self.skipTest("needs the desktop's release build and vollary-headless.js")
        self.open("?scene=Zintaro&seed=4&trace", frames=5)
        for _ in range(4):
            self.b.press("Space", " ", 32)
            self.b.wait_frames(12)
        # Left alone after that, the bird falls and the run ends: the game keeps it then.
        key = "vollary:/vollary/replays/best-arcade.vrp"
        self.b.wait_for("localStorage.getItem(%s) !== null" % json.dumps(key), deadline=120)
        replay = base64.b64decode(self.b.evaluate("localStorage.getItem(%s)" % json.dumps(key)))
        page = self.b.evaluate("FS.readFile('/tmp/vollary-trace.jsonl', {encoding: 'utf8'})").splitlines()
        work = tempfile.mkdtemp(prefix="vollary-page-replay-")
        self.addCleanup(shutil.rmtree, work, True)
        path = os.path.join(work, "best.vrp")
        with open(path, "wb") as f:
            f.write(replay)
        runs = {"desktop": [native, "--headless"], "node": ["node", "--no-experimental-fetch", headless_js]}
        for what, cmd in runs.items():
            trace = os.path.join(work, what + ".jsonl")
            r = subprocess.run(cmd + ["--quiet", "--replay", path, "--trace", trace], capture_output=True, text=True,
                               timeout=600)
            self.assertEqual(r.returncode, 0, (r.stdout + r.stderr)[-2000:])
            with open(trace) as f:
                again = f.read().splitlines()
            self.assertGreater(len(again), 30, what)
            self.assertLessEqual(len(again), len(page), what)
            for k, line in enumerate(again):
                self.assertEqual(line, page[k], "%s, frame %d" % (what, k))
            self.assertIn('"ended":true', again[-1], what + ": the replay ends with the game over")

    def test_StoredValueKeptAcrossAReload(self):
        # Two runs, with a reload between: the lifetime run count the game keeps goes on from the
        # value the first page load stored.
        def runs_after_crash():
            self.wait_console(r"dead=True", deadline=90)
            self.b.wait_frames(5)
            text = self.b.evaluate("localStorage.getItem(%s)" % json.dumps(SETTINGS_KEY))
            self.assertTrue(text, "the settings are in the page's local storage")
            return json.loads(text)["values"]

        self.open("?scene=Zintaro&seed=2")
        first = runs_after_crash()
        counters = {k: v for k, v in first.items() if isinstance(v, int) and v >= 1}
        self.assertTrue(counters, "some counter was stored: %s" % first)
        device = self.b.evaluate("localStorage.getItem('vollary:device-id')")
        self.b.console.clear()
        self.b.reload()
        self.b.wait_for("globalThis.vollaryStats && vollaryStats.frames >= 5")
        second = runs_after_crash()
        grew = [k for k, v in counters.items() if second.get(k, 0) > v]
        self.assertTrue(grew, "a lifetime counter went on from its stored value: %s -> %s" % (first, second))
        self.assertEqual(self.b.evaluate("localStorage.getItem('vollary:device-id')"), device, "same identity")

    def test_ScoreReachesTheServerOnlyFromAnAllowedOrigin(self):
        origin = "http://127.0.0.1:%d" % self.pages.port
        allowed = RankingServer("--allow-origin", origin)
        self.addCleanup(allowed.close)
        self.open("?scene=Zintaro&seed=3&ranking-url=" + allowed.url)
        self.wait_console(r"dead=True", deadline=90)
        token = self.b.evaluate("localStorage.getItem('vollary:device-id')")
        # The reply reached the game: no error for the score request.
        end = time.time() + 60
        while True:
            ranking = allowed.get("/game/ranking/global/1?token=" + token)
            if ranking.get("my_position", 0) >= 1:
                break
            self.assertLess(time.time(), end, "the score never reached the server: %s" % ranking)
            time.sleep(0.1)
        self.b.wait_frames(30)
        self.assertNotIn("Could not reach the server", self.console())

        # Another origin: the browser withholds the reply from the page.
        self.b.console.clear()
        other = RankingServer("--allow-origin", "http://127.0.0.1:1")
        self.addCleanup(other.close)
        self.b.navigate(self.pages.url("vollary.html?verbose&scene=Zintaro&seed=3&ranking-url=" + other.url))
        self.wait_console(r"Could not reach the server", deadline=90)

    def test_SoundStartsWithTheFirstGesture(self):
        self.open(frames=5)
        state = "globalThis.Module && Module.vollaryAudio ? Module.vollaryAudio.ctx.state : ''"
        # The game opens its output at once; the browser holds it until the player acts.
        self.assertEqual(self.b.wait_for(state), "suspended")
        self.b.click(W * 0.02, H * 0.02)  # a corner with no button in it
        self.b.wait_for(state + " === 'running'")

    def test_FollowsResizesAndThePixelRatio(self):
        # A pinned quality: a slow frame would otherwise shrink the drawing buffer on purpose.
        self.open("?quality=high")
        canvas = "[document.getElementById('canvas').width, document.getElementById('canvas').height]"
        self.assertEqual(self.b.evaluate(canvas), [W, H])
        # Turned to a phone held upright with a pixel ratio of 2: the drawing buffer follows.
        self.b.call("Emulation.setDeviceMetricsOverride", width=360, height=640, deviceScaleFactor=2, mobile=True)
        self.b.wait_for("%s.join() === '720,1280'" % canvas)
        self.b.wait_frames(10)
        phone = self.b.screenshot()
        self.assertGreater(phone.count(0.05, 0.1, 0.95, 0.95, blueish), 0.1 * phone.w * phone.h, "menu laid out upright")
        self.assertGreater(phone.count(0.2, 0.0, 0.8, 0.2, yellow), 300, "title on top")

    def test_FirstFrameAndFrameRate(self):
        self.open("?scene=Zintaro&seed=1&autopilot", frames=5)
        first = self.b.evaluate("vollaryStats.firstFrameMs")
        self.b.wait_frames(180)
        fps = self.b.evaluate("vollaryStats.fps")
        print("first drawn frame %.0f ms after navigation; %.1f frames per second in Zintaro" % (first, fps))
        # Generous bounds: the targets are measured and reported, the test guards against a broken loop.
        self.assertLess(first, 10000)
        self.assertGreater(fps, 5)


if __name__ == "__main__":
    unittest.main()

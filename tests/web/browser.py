"""A real headless browser for the page's tests: starts it, drives one tab through the DevTools
protocol (navigate, evaluate, keys, clicks, touches, screenshots) and ends it by its process id.
Also a static file server for the page and a small PNG reader for checking screenshots by region."""
import base64
import functools
import http.server
import json
import os
import re
import shutil
import signal
import socketserver
import struct
import subprocess
import tempfile
import threading
import time
import urllib.request
import zlib

import websocket  # Debian's python3-websocket


def find_browser():
    """The headless shell itself (the wrapper on the PATH leaves a process behind), or a setting."""
    for candidate in (os.environ.get("VOLLARY_BROWSER"), "/usr/lib/chromium/chromium-headless-shell"):
        if candidate and os.path.exists(candidate):
            return candidate
    found = shutil.which("chromium-headless-shell")
    if found:
        return found
    raise RuntimeError("no headless browser: install the Debian package chromium-headless-shell "
                       "(scripts/setup does) or set VOLLARY_BROWSER")


class Browser:
    def __init__(self, width=1280, height=720, deadline=60):
        self.profile = tempfile.mkdtemp(prefix="vollary-browser-")
        args = [find_browser(), "--headless", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
                "--remote-debugging-port=0", "--user-data-dir=" + self.profile, "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--disable-quic", "--autoplay-policy=no-user-gesture-required",
                "--window-size=%d,%d" % (width, height), "about:blank"]
        # Root cannot run the browser's sandbox; players never start it as root.
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            args.insert(1, "--no-sandbox")
        self.log = open(os.path.join(self.profile, "browser.log"), "w+")
        self.proc = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=self.log, start_new_session=True)
        port = self._wait_for_port(deadline)
        self.http = "http://127.0.0.1:%d" % port
        target = self._wait(lambda: [t for t in self._json("/json/list") if t.get("type") == "page"], deadline)[0]
        self.ws = websocket.create_connection(target["webSocketDebuggerUrl"], timeout=deadline)
        self.next_id = 0
        self.events = []
        self.call("Page.enable")
        self.call("Runtime.enable")
        self.console = []

    def _wait_for_port(self, deadline):
        end = time.time() + deadline
        while time.time() < end:
            self.log.flush()
            self.log.seek(0)
            m = re.search(r"DevTools listening on ws://127\.0\.0\.1:(\d+)/", self.log.read())
            if m:
                return int(m.group(1))
            if self.proc.poll() is not None:
                break
            time.sleep(0.05)
        self.log.seek(0)
        raise RuntimeError("the browser did not start:\n" + self.log.read()[-2000:])

    def _json(self, path):
        with urllib.request.urlopen(self.http + path, timeout=10) as r:
            return json.load(r)

    @staticmethod
    def _wait(fn, deadline, what="condition"):
        end = time.time() + deadline
        while True:
            value = fn()
            if value:
                return value
            if time.time() > end:
                raise TimeoutError("timed out waiting for " + what)
            time.sleep(0.05)

    def call(self, method, **params):
        self.next_id += 1
        my_id = self.next_id
        self.ws.send(json.dumps({"id": my_id, "method": method, "params": params}))
        while True:
            msg = json.loads(self.ws.recv())
            if msg.get("id") == my_id:
                if "error" in msg:
                    raise RuntimeError("%s: %s" % (method, msg["error"]))
                return msg.get("result", {})
            self._event(msg)

    def _event(self, msg):
        if msg.get("method") == "Runtime.consoleAPICalled":
            self.console.append(" ".join(str(a.get("value", a.get("description", ""))) for a in msg["params"]["args"]))
        elif msg.get("method") == "Runtime.exceptionThrown":
            self.console.append("exception: " + json.dumps(msg["params"]["exceptionDetails"])[:500])
        else:
            self.events.append(msg)

    def evaluate(self, expression):
        r = self.call("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=True)
        if "exceptionDetails" in r:
            raise RuntimeError("page error: %s" % r["exceptionDetails"])
        return r["result"].get("value")

    def wait_for(self, expression, deadline=60):
        """Waits until the expression is truthy in the page; returns its value."""
        end = time.time() + deadline
        while True:
            value = self.evaluate(expression)
            if value:
                return value
            if time.time() > end:
                raise TimeoutError("timed out waiting for %s; console:\n%s" % (expression, "\n".join(self.console[-20:])))
            time.sleep(0.05)

    def navigate(self, url):
        self.call("Page.navigate", url=url)

    def reload(self):
        self.call("Page.reload", ignoreCache=True)

    def frames(self):
        return self.evaluate("globalThis.vollaryStats ? vollaryStats.frames : 0") or 0

    def wait_frames(self, count, deadline=60):
        """Waits until the page has drawn `count` more frames than now."""
        start = self.frames()
        return self.wait_for("globalThis.vollaryStats && vollaryStats.frames >= %d" % (start + count), deadline)

    def key(self, code, key, vk, down=True):
        kind = "keyDown" if down else "keyUp"
        params = dict(type=kind, code=code, key=key, windowsVirtualKeyCode=vk, nativeVirtualKeyCode=vk)
        if down and len(key) == 1:
            params["text"] = key
        self.call("Input.dispatchKeyEvent", **params)

    def press(self, code, key, vk):
        self.key(code, key, vk, True)
        self.key(code, key, vk, False)

    def click(self, x, y):
        """A click as a hand makes it: the button held for a few frames, as the GUI expects."""
        self.call("Input.dispatchMouseEvent", type="mouseMoved", x=x, y=y)
        self.call("Input.dispatchMouseEvent", type="mousePressed", x=x, y=y, button="left", buttons=1, clickCount=1)
        self.wait_frames(3)
        self.call("Input.dispatchMouseEvent", type="mouseReleased", x=x, y=y, button="left", buttons=0, clickCount=1)

    def touch(self, x, y):
        self.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=[{"x": x, "y": y, "id": 1}])
        self.wait_frames(1)
        self.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])

    def screenshot(self):
        data = self.call("Page.captureScreenshot", format="png")["data"]
        return Picture.from_png(base64.b64decode(data))

    def close(self):
        try:
            self.ws.close()
        except Exception:
            pass
        try:
            os.killpg(self.proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.proc.wait(timeout=30)
        self.log.close()
        shutil.rmtree(self.profile, ignore_errors=True)


class Picture:
    """RGB pixels of a PNG; regions are fractions of the picture, (x0, y0) to (x1, y1)."""

    def __init__(self, w, h, rows):
        self.w, self.h, self.rows = w, h, rows

    @staticmethod
    def from_png(data):
        assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
        pos, idat, w = 8, b"", 0
        while pos < len(data):
            length, kind = struct.unpack(">I4s", data[pos:pos + 8])
            body = data[pos + 8:pos + 8 + length]
            if kind == b"IHDR":
                w, h, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
                assert depth == 8 and colour in (2, 6) and interlace == 0, "only 8-bit RGB(A) PNGs"
                channels = 3 if colour == 2 else 4
            elif kind == b"IDAT":
                idat += body
            pos += 12 + length
        raw = zlib.decompress(idat)
        stride = w * channels
        rows, prev = [], bytearray(stride)
        for y in range(h):
            f = raw[y * (stride + 1)]
            line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
            for i in range(stride):
                a = line[i - channels] if i >= channels else 0
                b = prev[i]
                c = prev[i - channels] if i >= channels else 0
                if f == 1:
                    line[i] = (line[i] + a) & 255
                elif f == 2:
                    line[i] = (line[i] + b) & 255
                elif f == 3:
                    line[i] = (line[i] + (a + b) // 2) & 255
                elif f == 4:
                    p = a + b - c
                    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                    line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
            prev = line
            rows.append(bytes(line) if channels == 3 else bytes(v for j, v in enumerate(line) if j % 4 != 3))
        return Picture(w, h, rows)

    def pixels(self, x0, y0, x1, y1):
        for y in range(int(y0 * self.h), int(y1 * self.h)):
            row = self.rows[y]
            for x in range(int(x0 * self.w), int(x1 * self.w)):
                yield x, y, row[3 * x], row[3 * x + 1], row[3 * x + 2]

    def count(self, x0, y0, x1, y1, pred):
        return sum(1 for _, _, r, g, b in self.pixels(x0, y0, x1, y1) if pred(r, g, b))

    def mean_y(self, x0, y0, x1, y1, pred):
        ys = [y for _, y, r, g, b in self.pixels(x0, y0, x1, y1) if pred(r, g, b)]
        return sum(ys) / len(ys) if ys else None


class _QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".wasm": "application/wasm",
                      ".js": "text/javascript"}

    def log_message(self, *args):
        pass


class PageServer:
    """Serves a folder on 127.0.0.1 at an ephemeral port."""

    def __init__(self, folder):
        handler = functools.partial(_QuietHandler, directory=folder)
        self.httpd = socketserver.ThreadingTCPServer(("127.0.0.1", 0), handler)
        self.httpd.daemon_threads = True
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def url(self, path="vollary.html"):
        return "http://127.0.0.1:%d/%s" % (self.port, path)

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()

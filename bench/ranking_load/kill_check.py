#!/usr/bin/env python3
"""Kills the ranking server under write load again and again and checks that no answered post is lost.

Seeds nothing. Each round starts the server on the same database, posts from several threads (every post
a fresh token with its own points) until the server is killed with SIGKILL at a random moment, then the
next round starts it again. At the end every post that was answered 200 must show in the global ranking
with its points.

    bench/ranking_load/kill_check.py [BUILD_DIR]      (default build/release; ROUNDS, THREADS)
"""
import http.client
import os
import random
import signal
import subprocess
import sys
import tempfile
import threading
import time

root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
build = sys.argv[1] if len(sys.argv) > 1 else "build/release"
server = os.path.join(build if os.path.isabs(build) else os.path.join(root, build), "app", "vollary-ranking-server")
rounds = int(os.environ.get("ROUNDS", "25"))
threads = int(os.environ.get("THREADS", "8"))


def start(db):
    proc = subprocess.Popen([server, "--db", db, "--listen", "127.0.0.1:0"], stderr=subprocess.PIPE, text=True)
    deadline = time.time() + 120
    while time.time() < deadline:
        line = proc.stderr.readline()
        if "listening on" in line:
            port = int(line.split("listening on 127.0.0.1:")[1].split(",")[0])
            threading.Thread(target=proc.stderr.read, daemon=True).start()
            return proc, port
        if not line and proc.poll() is not None:
            break
    sys.exit("kill_check: the server did not start")


def poster(port, prefix, answered, stop):
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
    n = 0
    while not stop.is_set():
        token = "%s-%d" % (prefix, n)
        points = random.randint(1, 1_000_000)
        try:
            conn.request("GET", "/game/score/1?token=%s&points=%d&mode=Arcade&os=linux&name=K" % (token, points))
            res = conn.getresponse()
            res.read()
            if res.status == 200:
                answered.append((token, points))
        except Exception:
            return
        n += 1


def main():
    tmp = tempfile.mkdtemp()
    db = os.path.join(tmp, "ranking.db")
    answered = []
    for r in range(rounds):
        proc, port = start(db)
        stop = threading.Event()
        workers = [threading.Thread(target=poster, args=(port, "r%d-t%d" % (r, t), answered, stop))
                   for t in range(threads)]
        for w in workers:
            w.start()
        time.sleep(random.uniform(0.3, 1.5))
        proc.send_signal(signal.SIGKILL)
        proc.wait()
        stop.set()
        for w in workers:
            w.join()
    proc, port = start(db)
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
    lost = 0
    import json
    for token, points in answered:
        conn.request("GET", "/game/ranking/global/1?token=" + token)
        body = json.loads(conn.getresponse().read())
        mine = [row for row in body["ranking"] if row["points"] == points]
        if body["my_position"] < 1 or not mine:
            lost += 1
    proc.send_signal(signal.SIGTERM)
    proc.wait()
    print("kill_check: %d rounds, %d answered posts, %d lost" % (rounds, len(answered), lost))
    sys.exit(1 if lost else 0)


if __name__ == "__main__":
    main()

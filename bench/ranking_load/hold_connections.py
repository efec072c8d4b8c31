#!/usr/bin/env python3
"""Holds IDLE idle connections and SLOW slow ones (a request trickled in a byte a second) open to the
ranking server until killed, opening new ones when the server closes them (idle or request time-out).

    hold_connections.py PORT IDLE SLOW
"""
import selectors
import socket
import sys
import time

port, idle_count, slow_count = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
request = b"GET /game/ranking/global/1?token=seed-000001 HTTP/1.1\r\nHost: x\r\n\r\n"
sel = selectors.DefaultSelector()


def connect(slow):
    s = socket.create_connection(("127.0.0.1", port))
    s.setblocking(False)
    sel.register(s, selectors.EVENT_READ, {"slow": slow, "sent": 0})


for _ in range(idle_count):
    connect(False)
for _ in range(slow_count):
    connect(True)
print(f"holding {idle_count} idle and {slow_count} slow connections", flush=True)
last = 0.0
while True:
    for key, _ in sel.select(timeout=0.2):
        s, state = key.fileobj, key.data
        try:
            data = s.recv(65536)
        except OSError:
            data = b""
        if not data:  # closed by the server: take the place again
            sel.unregister(s)
            s.close()
            connect(state["slow"])
    now = time.monotonic()
    if now - last >= 1.0:
        last = now
        for key in list(sel.get_map().values()):
            state = key.data
            if state["slow"] and state["sent"] < len(request) - 1:
                try:
                    key.fileobj.send(request[state["sent"]:state["sent"] + 1])
                    state["sent"] += 1
                except OSError:
                    pass

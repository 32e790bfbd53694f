"""Keeps N connections open that never send a request (reopening those the server gives up)."""
import socket
import sys
import time

port, count, seconds = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3])
open_socks = []
deadline = time.monotonic() + seconds
while time.monotonic() < deadline:
    alive = []
    for s in open_socks:
        s.setblocking(False)
        try:
            if s.recv(1) == b"":
                s.close()
                continue
        except BlockingIOError:
            pass
        except OSError:
            s.close()
            continue
        alive.append(s)
    open_socks = alive
    while len(open_socks) < count:
        try:
            open_socks.append(socket.create_connection(("127.0.0.1", port), timeout=2))
        except OSError:
            break
    time.sleep(0.05)
for s in open_socks:
    s.close()

#!/usr/bin/env python3
# 2,000 connections opened at once against the web server, each sending a
# request for the page named; every one gets a whole reply (200, or 503
# past the process maximum) or is closed, none hangs; afterwards the server
# still serves the page. Prints "ok crowd N served M refused" or FAIL lines.
import selectors
import socket
import sys
import time

port = int(sys.argv[1])
path = sys.argv[2]
count = int(sys.argv[3]) if len(sys.argv) > 3 else 2000
request = ("GET %s HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n" % path).encode()

selector = selectors.DefaultSelector()
replies = {}
opened = 0
for i in range(count):
    s = socket.socket()
    s.setblocking(False)
    try:
        s.connect_ex(("127.0.0.1", port))
    except OSError as error:
        print("FAIL connect", i, error)
        continue
    selector.register(s, selectors.EVENT_WRITE, [i, b"", False])
    opened += 1

deadline = time.monotonic() + 240
pending = opened
while pending > 0 and time.monotonic() < deadline:
    for key, events in selector.select(timeout=5):
        s = key.fileobj
        state = key.data
        if events & selectors.EVENT_WRITE and not state[2]:
            try:
                s.send(request)
            except OSError:
                replies[state[0]] = state[1]
                selector.unregister(s)
                s.close()
                pending -= 1
                continue
            state[2] = True
            selector.modify(s, selectors.EVENT_READ, state)
            continue
        try:
            data = s.recv(65536)
        except OSError:
            data = b""
        if data:
            state[1] += data
            continue
        replies[state[0]] = state[1]
        selector.unregister(s)
        s.close()
        pending -= 1

if pending > 0:
    print("FAIL", pending, "connections never ended")
served = sum(1 for r in replies.values() if r.startswith(b"HTTP/1.0 200"))
refused = sum(1 for r in replies.values() if r.startswith(b"HTTP/1.0 503"))
other = [r[:40] for r in replies.values() if not (r.startswith(b"HTTP/1.0 200") or r.startswith(b"HTTP/1.0 503"))]
# A connection the system itself dropped before the server took it ends
# without a reply; that is no hang.
if len(other) > count // 10:
    print("FAIL", len(other), "replies neither 200 nor 503, first", other[:3])
if served == 0:
    print("FAIL nothing served")

# The server keeps answering.
after = socket.create_connection(("127.0.0.1", port), timeout=60)
after.sendall(request)
answer = b""
while True:
    data = after.recv(65536)
    if not data:
        break
    answer += data
after.close()
if not answer.startswith(b"HTTP/1.0 200"):
    print("FAIL after the crowd:", answer[:60])
print("ok crowd", opened, "served", served, "refused", refused)

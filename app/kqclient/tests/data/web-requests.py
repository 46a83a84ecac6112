"""Malformed and hostile requests against kqclient's web server, read with
Python's http.client: prints "ok NAME" for each check that holds and
"FAIL NAME: why" for each that does not; exits 1 when one failed.

usage: web-requests.py PORT
"""
import http.client
import socket
import subprocess
import sys
import time

PORT = int(sys.argv[1])
HOST = "127.0.0.1"
failures = 0


def check(name, condition, why=""):
    global failures
    if condition:
        print("ok " + name)
    else:
        failures += 1
        print("FAIL %s: %s" % (name, why))
    sys.stdout.flush()


def raw_reply(data, timeout=30):
    """Sends the bytes and reads the reply with http.client: (status, body)."""
    sock = socket.create_connection((HOST, PORT), timeout=timeout)
    try:
        sock.sendall(data)
        reply = http.client.HTTPResponse(sock)
        reply.begin()
        return reply.status, reply.read()
    finally:
        sock.close()


def closed_without_reply(data, timeout=60):
    """Sends the bytes (as far as the server takes them): True when the
    server closes the connection without a byte of reply."""
    sock = socket.create_connection((HOST, PORT), timeout=timeout)
    try:
        try:
            sock.sendall(data)
        except (BrokenPipeError, ConnectionResetError):
            pass
        try:
            return sock.recv(1) == b""
        except ConnectionResetError:
            return True
    finally:
        sock.close()


def get(path, timeout=30):
    conn = http.client.HTTPConnection(HOST, PORT, timeout=timeout)
    conn.request("GET", path)
    reply = conn.getresponse()
    body = reply.read()
    conn.close()
    return reply.status, body


# --- malformed request lines and fields: 400 with the fixed body ---
for name, data in [
    ("version-2.0", b"GET /page.html HTTP/2.0\r\n\r\n"),
    ("lower-case-version", b"GET /page.html http/1.1\r\n\r\n"),
    ("space-before-colon", b"GET /page.html HTTP/1.1\r\nHost : x\r\n\r\n"),
    ("control-bytes", b"\x01\x02\x03\r\n\r\n"),
    ("no-url", b"GET\r\n\r\n"),
    ("url-ends-in-host", b"GET http://host:80 HTTP/1.1\r\n\r\n"),
]:
    status, body = raw_reply(data)
    check("400-" + name, status == 400 and body == b"HTTP/1.0 400 Bad request", "%s %r" % (status, body))

# --- a header of 1 MB and a body of 1 GB: closed without a reply ---
check("header-1MB-closed", closed_without_reply(b"GET /page.html HTTP/1.1\r\nX-Big: " + b"a" * 1048576))
check("post-1GB-closed", closed_without_reply(
    b"POST /x HTTP/1.1\r\nContent-Length: 1073741824\r\n\r\n" + b"b" * 65536))
status, _ = get("/page.html")
check("answers-after-limits", status == 200, str(status))

# --- a slow client holds its own process only ---
slow = socket.create_connection((HOST, PORT), timeout=30)
slow.sendall(b"G")
status, body = get("/page.html")
check("slow-client-does-not-block", status == 200 and b"hello" in body, str(status))
slow.sendall(b"ET /page.html HTTP/1.0\r\n")
status, body = get("/page.html")
check("slow-client-still-does-not-block", status == 200, str(status))
slow.sendall(b"\r\n")
reply = http.client.HTTPResponse(slow)
reply.begin()
check("slow-client-served", reply.status == 200 and b"hello" in reply.read(), str(reply.status))
slow.close()

# --- one byte a second: the server ends the request at its time bound,
# and answers others meanwhile ---
trickle = socket.create_connection((HOST, PORT), timeout=30)
trickle.settimeout(1.0)   # the pace: a byte, then a second's wait for the end
data = b"GET /page.html HTTP/1.0\r\nX-Slow: " + b"a" * 4096
sent = 0
ended = False
others_served = False
began = time.monotonic()
while sent < len(data) and time.monotonic() - began < 300:
    try:
        trickle.send(data[sent:sent + 1])
        sent += 1
    except (BrokenPipeError, ConnectionResetError):
        ended = True
        break
    try:
        trickle.recv(4096)   # a reply or the end: either way the server gave up
        ended = True
        break
    except socket.timeout:
        pass
    except ConnectionResetError:
        ended = True
        break
    if sent == 3:
        status, _ = get("/page.html")
        others_served = status == 200
trickle.close()
check("trickle-ended", ended and sent < len(data), "%d bytes sent, ended=%s" % (sent, ended))
check("trickle-others-served", others_served)

# --- CR and LF in the URL never reach a header ---
status, body = raw_reply(b"GET /page.html%0d%0aSet-Cookie:%20x=1 HTTP/1.0\r\n\r\n")
check("crlf-in-url-404", status == 404, str(status))

# --- connections past the process maximum (100) get the 503 page, the
# server keeps answering once they go ---
# A holder that sends nothing for the server's connection time-out is dropped:
# on a loaded machine the steps below can take longer, so each holder sends
# one more header line between them.
holders = []


def keep_holders():
    for h in holders:
        h.sendall(b"X-Held: 1\r\n")


for _ in range(100):
    s = socket.create_connection((HOST, PORT), timeout=60)
    s.sendall(b"GET /page.html HTTP/1.1\r\n")
    holders.append(s)
status, body = get("/page.html", timeout=60)
keep_holders()
check("503-past-the-maximum", status == 503 and b"503" in body, "%s %r" % (status, body[:80]))
curl = subprocess.run(["curl", "-s", "-o", "/dev/null", "-w", "%{http_code}", "--max-time", "60",
                       "http://%s:%d/page.html" % (HOST, PORT)], capture_output=True, text=True)
check("503-with-curl", curl.stdout == "503", curl.stdout + curl.stderr)
keep_holders()
others = []
for _ in range(200):
    s = socket.create_connection((HOST, PORT), timeout=60)
    s.sendall(b"GET /page.html HTTP/1.0\r\n\r\n")
    others.append(s)
    if len(others) % 40 == 0:
        keep_holders()
answered = 0
for n, s in enumerate(others):
    if n % 40 == 0:
        keep_holders()
    reply = http.client.HTTPResponse(s)
    reply.begin()
    answered += reply.status == 503
    s.close()
check("503-for-200-more", answered == 200, str(answered))
# The holders finish their requests: each is served.
served = 0
for s in holders:
    s.sendall(b"\r\n")
for s in holders:
    reply = http.client.HTTPResponse(s)
    reply.begin()
    served += reply.status == 200
    s.close()
check("holders-served", served == 100, str(served))
status, _ = get("/page.html")
check("answers-after-the-crowd", status == 200, str(status))

sys.exit(1 if failures else 0)

"""Hostile and crowded TLS connections against kqclient's web server:
prints "ok NAME" for each check that holds and "FAIL NAME: why" for each
that does not; exits 1 when one failed. The page /page.html holds "hello".

usage: web-tls-requests.py PORT SECURE_PORT CA_FILE
"""
import http.client
import socket
import ssl
import struct
import sys
import time
import warnings

PORT = int(sys.argv[1])
SECURE_PORT = int(sys.argv[2])
CONTEXT = ssl.create_default_context(cafile=sys.argv[3])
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


def get(path, secure=True, timeout=30):
    if secure:
        conn = http.client.HTTPSConnection(HOST, SECURE_PORT, timeout=timeout, context=CONTEXT)
    else:
        conn = http.client.HTTPConnection(HOST, PORT, timeout=timeout)
    conn.request("GET", path)
    reply = conn.getresponse()
    body = reply.read()
    conn.close()
    return reply.status, body


def tls_connection(timeout=60):
    raw = socket.create_connection((HOST, SECURE_PORT), timeout=timeout)
    return CONTEXT.wrap_socket(raw, server_hostname=HOST)


def read_to_end(sock):
    """Everything the peer sends until it ends the connection; None when it
    does not end it within the socket's time-out."""
    data = b""
    while True:
        try:
            piece = sock.recv(65536)
        except (ConnectionResetError, ssl.SSLError):
            return data
        except socket.timeout:
            return None
        if not piece:
            return data
        data += piece


def served(status_body):
    status, body = status_body
    return status == 200 and b"hello" in body


# --- a client that offers TLS 1.1 at most (its own checks relaxed so that
# it can) is refused with the protocol version alert ---
old = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
old.check_hostname = False
old.verify_mode = ssl.CERT_NONE
old.set_ciphers("DEFAULT@SECLEVEL=0")
with warnings.catch_warnings():
    warnings.simplefilter("ignore", DeprecationWarning)
    old.minimum_version = ssl.TLSVersion.TLSv1
    old.maximum_version = ssl.TLSVersion.TLSv1_1
try:
    old.wrap_socket(socket.create_connection((HOST, SECURE_PORT), timeout=60)).close()
    answer = "connected"
except ssl.SSLError as error:
    answer = str(error)
check("tls-1.1-refused", "ALERT_PROTOCOL_VERSION" in answer, answer)

# --- bytes that are no TLS hello: the connection is dropped without an
# HTTP reply, and the server goes on serving both ports ---
for name, data in [
    ("plain-http", b"GET /page.html HTTP/1.0\r\n\r\n"),
    ("garbage", bytes(range(256)) * 4),
    ("bad-record", b"\x16\x03\x01\x00\x05\x01\x00\x00\x01\x00"),
]:
    sock = socket.create_connection((HOST, SECURE_PORT), timeout=60)
    try:
        sock.sendall(data)
    except (BrokenPipeError, ConnectionResetError):
        pass
    got = read_to_end(sock)
    sock.close()
    check("dropped-" + name, got is not None and b"HTTP/" not in got, repr(got)[:80])
    check("served-after-" + name, served(get("/page.html")) and served(get("/page.html", secure=False)))

# --- peers that go away in the middle of a long reply (/big.bin), with a
# reset or an orderly close: the server stops sending and serves on ---
for name, linger in [("reset", True), ("close", False)]:
    sock = tls_connection()
    sock.sendall(b"GET /big.bin HTTP/1.0\r\n\r\n")
    first = sock.recv(4096)
    if linger:
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    sock.close()
    check("long-reply-began-" + name, first.startswith(b"HTTP/"), repr(first[:40]))
    check("served-after-a-" + name, served(get("/page.html")) and served(get("/page.html", secure=False)))

# --- a peer that connects and says nothing is closed at the time-out; a
# slow one holds its own process only ---
silent = socket.create_connection((HOST, SECURE_PORT), timeout=60)
check("served-beside-a-silent-peer", served(get("/page.html")))
check("silent-peer-closed", read_to_end(silent) is not None)
silent.close()

slow = tls_connection()
slow.sendall(b"GET /page.html HTTP/1.0\r\n")
check("served-beside-a-slow-request", served(get("/page.html")))
slow.sendall(b"\r\n")
reply = http.client.HTTPResponse(slow)
reply.begin()
check("slow-request-served", reply.status == 200 and b"hello" in reply.read(), str(reply.status))
slow.close()

# --- one byte a second over TLS: ended at the request's time bound, and
# others are answered meanwhile ---
trickle = tls_connection()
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
    except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
        ended = True
        break
    try:
        trickle.recv(4096)   # a reply or the end: either way the server gave up
        ended = True
        break
    except socket.timeout:
        pass
    except (ConnectionResetError, ssl.SSLError):
        ended = True
        break
    if sent == 3:
        others_served = served(get("/page.html"))
trickle.close()
check("trickle-ended", ended and sent < len(data), "%d bytes sent, ended=%s" % (sent, ended))
check("trickle-others-served", others_served)

# --- TLS connections up to the process maximum (100) hold every web
# process: more TLS connections, at once, get the 503 page after their
# handshake, a plain one too; once the holders are served both ports serve ---
# A holder that sends nothing for the server's connection time-out is dropped
# (that bound is tested above): on a loaded machine the handshakes below can
# take longer, so each holder sends one more header line between the steps.
holders = []


def keep_holders():
    for h in holders:
        h.sendall(b"X-Held: 1\r\n")


for _ in range(100):
    s = tls_connection()
    s.sendall(b"GET /page.html HTTP/1.1\r\n")
    holders.append(s)
    if len(holders) % 20 == 0:
        keep_holders()
extras = []
for _ in range(20):
    s = tls_connection()
    s.sendall(b"GET /page.html HTTP/1.0\r\n\r\n")
    extras.append(s)
    keep_holders()
refused = 0
for s in extras:
    keep_holders()
    got = read_to_end(s) or b""
    refused += got.startswith(b"HTTP/1.0 503") and b"503" in got.split(b"\r\n\r\n", 1)[-1]
    s.close()
check("tls-503-past-the-maximum", refused == 20, str(refused))
keep_holders()
status, body = get("/page.html", secure=False, timeout=60)
keep_holders()
check("plain-503-past-the-maximum", status == 503, str(status))
answered = 0
for s in holders:
    s.sendall(b"\r\n")
for s in holders:
    answered += (read_to_end(s) or b"").split(b"\r\n", 1)[0].endswith(b" 200 OK")
    s.close()
check("holders-served", answered == 100, str(answered))
check("answers-after-the-crowd", served(get("/page.html")) and served(get("/page.html", secure=False)))

sys.exit(1 if failures else 0)

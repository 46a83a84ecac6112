# A loopback peer of the web service tests that answers every request
# with a broken or hostile reply chosen by the request's path: a body cut
# short, a chunk size that lies, a 2 GB Content-Length, a million nested
# elements, a billion-laughs document. It prints its port.
import socket
import sys
import threading

ENVELOPE = ('<?xml version="1.0"?><SOAP-ENV:Envelope xmlns:SOAP-ENV="http://schemas.xmlsoap.org/soap/envelope/">'
            '<SOAP-ENV:Body><m:r xmlns:m="urn:kq:test"><v>%s</v></m:r></SOAP-ENV:Body></SOAP-ENV:Envelope>')


def laughs():
    text = '<?xml version="1.0"?><!DOCTYPE v [<!ENTITY l0 "lol">'
    for i in range(1, 10):
        text += '<!ENTITY l%d "%s">' % (i, ("&l%d;" % (i - 1)) * 10)
    return text + ']>' + (ENVELOPE % "&l9;")[len('<?xml version="1.0"?>'):]


def framed(body):
    return b"HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: %d\r\n\r\n%s" % (len(body), body)


REPLIES = {
    "/cut": b"HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: 100\r\n\r\n<only ten>",
    "/chunk": b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\n<abc>\r\n7fffffff\r\nshort",
    "/huge": b"HTTP/1.1 200 OK\r\nContent-Length: 2147483648\r\n\r\n<abc>",
    "/deep": framed((ENVELOPE % ("<d>" * 1000000 + "</d>" * 1000000)).encode()),
    "/laughs": framed(laughs().encode()),
}


def serve(client):
    try:
        data = b""
        while b"\r\n\r\n" not in data:
            more = client.recv(65536)
            if not more:
                return
            data += more
        head, body = data.split(b"\r\n\r\n", 1)
        length = 0
        for line in head.split(b"\r\n")[1:]:
            name, _, value = line.partition(b":")
            if name.strip().lower() == b"content-length":
                length = int(value.strip())
        while len(body) < length:
            more = client.recv(65536)
            if not more:
                break
            body += more
        path = head.split(b" ")[1].decode("latin-1")
        client.sendall(REPLIES.get(path, b"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"))
    except OSError:
        pass
    finally:
        client.close()


listener = socket.socket()
listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
listener.bind(("127.0.0.1", 0))
listener.listen(16)
print(listener.getsockname()[1], flush=True)
while True:
    connection, _ = listener.accept()
    threading.Thread(target=serve, args=(connection,), daemon=True).start()

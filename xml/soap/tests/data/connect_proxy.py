# A small HTTP proxy for the HTTP client's tests: CONNECT tunnels to the
# ports named on the command line (any other is refused with 403), and
# requests in absolute form relayed as they are. It prints its port, then
# one line per request it was asked for.
import socket
import sys
import threading

allowed = set(int(p) for p in sys.argv[1:])


def relay(source, target):
    try:
        while True:
            data = source.recv(65536)
            if not data:
                break
            target.sendall(data)
    except OSError:
        pass
    finally:
        for s in (source, target):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass


def serve(client):
    head = b""
    while b"\r\n\r\n" not in head:
        data = client.recv(65536)
        if not data:
            client.close()
            return
        head += data
    line = head.split(b"\r\n", 1)[0].decode("latin-1")
    print(line, flush=True)
    method, target = line.split(" ")[:2]
    if method == "CONNECT":
        host, port = target.rsplit(":", 1)
        if int(port) not in allowed:
            client.sendall(b"HTTP/1.0 403 Forbidden\r\nContent-Length: 0\r\n\r\n")
            client.close()
            return
        upstream = socket.create_connection((host, int(port)))
        client.sendall(b"HTTP/1.0 200 Connection established\r\n\r\n")
        rest = head.split(b"\r\n\r\n", 1)[1]
        if rest:
            upstream.sendall(rest)
    else:
        address = target.split("//", 1)[1].split("/", 1)[0]
        host, port = address.rsplit(":", 1) if ":" in address else (address, "80")
        upstream = socket.create_connection((host, int(port)))
        upstream.sendall(head)
    threading.Thread(target=relay, args=(upstream, client), daemon=True).start()
    relay(client, upstream)


listener = socket.socket()
listener.bind(("127.0.0.1", 0))
listener.listen(16)
print(listener.getsockname()[1], flush=True)
while True:
    connection, _ = listener.accept()
    threading.Thread(target=serve, args=(connection,), daemon=True).start()

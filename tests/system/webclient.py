"""Talking HTTP/1.0 to a station the way browsers and odd clients do."""
import socket
import time


def request(port, raw, source="127.0.0.1", timeout=10):
    """Sends raw bytes, reads until the server closes; returns the whole reply as bytes."""
    with socket.create_connection(("127.0.0.1", port), timeout=timeout,
                                  source_address=(source, 0)) as s:
        s.sendall(raw)
        chunks = []
        while True:
            try:
                data = s.recv(65536)
            except ConnectionResetError:
                break
            if not data:
                break
            chunks.append(data)
        return b"".join(chunks)


def split(reply):
    """(status line, header lines, body) of a reply."""
    head, _, body = reply.partition(b"\r\n\r\n")
    lines = head.decode("latin-1").split("\r\n")
    return lines[0], lines[1:], body


def get(port, path, source="127.0.0.1", agent="Mozilla/5.0 (X11; Linux x86_64)", headers=""):
    raw = f"GET {path} HTTP/1.0\r\nUser-Agent: {agent}\r\n{headers}\r\n".encode("latin-1")
    return split(request(port, raw, source))


def post(port, path, body, source="127.0.0.1", agent="Mozilla/5.0 (X11; Linux x86_64)"):
    data = body.encode("latin-1")
    raw = (f"POST {path} HTTP/1.0\r\nUser-Agent: {agent}\r\n"
           f"Content-Type: application/x-www-form-urlencoded\r\nContent-Length: {len(data)}\r\n\r\n"
           ).encode("latin-1") + data
    return split(request(port, raw, source))


def wait_closed(sock, timeout):
    """True when the server closes the connection within timeout without sending anything."""
    sock.settimeout(timeout)
    try:
        return sock.recv(1024) == b""
    except ConnectionResetError:
        return True
    except socket.timeout:
        return False

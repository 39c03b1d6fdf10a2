#!/usr/bin/env python3
"""A local HTTPS server for the tests of the program's HTTPS clients.

It serves on 127.0.0.1 (reached as "localhost") with a certificate for
DNS:localhost signed by the test CA, and a second port whose certificate comes
from a CA nobody trusts. Everything is exchanged through files in the state
folder, so a test under Wine needs no client of its own:
  ports           "trusted N", "untrusted N", "refused N" (a closed port), one a line
  replies.txt     scripted replies, one a line: "STATUS BODY"; each request
                  takes the first line; none left: "201 {}". "STATUS@MS BODY"
                  waits MS milliseconds before the headers and between the
                  bytes of the body, as a host that drips its reply
  files/PATH      a GET of /PATH is answered 200 with these bytes, whatever
                  they hold, without taking a scripted reply
  requests/NNNN.txt  each request as received: request line, headers, a blank
                  line, the body
"""
import http.server
import os
import socket
import ssl
import sys
import threading
import time

state = sys.argv[1]
lock = threading.Lock()
counter = 0


def next_reply():
    path = os.path.join(state, "replies.txt")
    with lock:
        try:
            with open(path, "rb") as f:
                lines = f.read().split(b"\n")
        except FileNotFoundError:
            lines = []
        lines = [line.rstrip(b"\r") for line in lines if line.strip()]
        if not lines:
            return 201, b"{}", 0
        with open(path, "wb") as f:
            f.write(b"\n".join(lines[1:]))
    head, _, body = lines[0].partition(b" ")
    status, _, drip = head.partition(b"@")
    return int(status), body, int(drip or 0)


def served_file(method, path):
    if method != "GET":
        return None
    files = os.path.realpath(os.path.join(state, "files"))
    local = os.path.realpath(os.path.join(files, path.split("?")[0].lstrip("/")))
    if not local.startswith(files + os.sep) or not os.path.isfile(local):
        return None
    with open(local, "rb") as f:
        return f.read()


def record(raw):
    global counter
    with lock:
        counter += 1
        name = os.path.join(state, "requests", "%04d.txt" % counter)
    with open(name + ".tmp", "wb") as f:
        f.write(raw)
    os.replace(name + ".tmp", name)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def answer(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        head = "".join("%s: %s\r\n" % (name, value) for name, value in self.headers.items())
        record(self.requestline.encode("latin-1") + b"\r\n" + head.encode("latin-1") + b"\r\n" + body)
        served = served_file(self.command, self.path)
        status, reply, drip = (200, served, 0) if served is not None else next_reply()
        try:
            time.sleep(drip / 1000)
            self.send_response(status)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(reply)))
            self.end_headers()
            if not drip:
                self.wfile.write(reply)
                return
            for i in range(len(reply)):
                time.sleep(drip / 1000)
                self.wfile.write(reply[i:i + 1])
        except OSError:  # the client gave up
            self.close_connection = True

    do_POST = answer
    do_GET = answer

    def log_message(self, *args):
        pass


def serve(cert, key):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(state, cert), os.path.join(state, key))
    server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server.server_address[1]


def closed_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


os.makedirs(os.path.join(state, "requests"), exist_ok=True)
trusted = serve("leaf.pem", "leaf.key")
untrusted = serve("rogue-leaf.pem", "rogue-leaf.key")
with open(os.path.join(state, "ports.tmp"), "w") as f:
    f.write("trusted %d\nuntrusted %d\nrefused %d\n" % (trusted, untrusted, closed_port()))
os.replace(os.path.join(state, "ports.tmp"), os.path.join(state, "ports"))
threading.Event().wait()

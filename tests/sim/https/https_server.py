#!/usr/bin/env python3
"""A local HTTPS server for the tests' WinHTTP paths.

It serves files from a folder the tests write into, so each test scripts its
own replies, and logs every request so a test can check what was asked:

  GET  /a/b      -> the bytes of ROOT/a/b with 200, or 404 when missing
  POST /a/b      -> the same reply; the request body is logged
  ROOT/a/b.status, when present, holds another status code to answer with.

Each request appends one JSON line to ROOT/requests.log: method, path,
headers and the body as latin-1 text. It listens on "localhost" with a
certificate of the trusted test CA and, on a second port, with one of an
untrusted CA; the ports go to ROOT/ports as "trusted untrusted".
"""
import http.server
import json
import os
import socketserver
import ssl
import sys
import threading

ROOT = sys.argv[1]
CERTS = sys.argv[2]


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, body_in):
        local = os.path.normpath(os.path.join(ROOT, self.path.split("?")[0].lstrip("/")))
        entry = {"method": self.command, "path": self.path, "port": self.server.server_address[1],
                 "headers": {k.lower(): v for k, v in self.headers.items()},
                 "body": body_in.decode("latin-1")}
        with open(os.path.join(ROOT, "requests.log"), "a", encoding="utf-8") as log:
            log.write(json.dumps(entry) + "\n")
        status, body = 404, b""
        if local.startswith(os.path.normpath(ROOT) + os.sep) and os.path.isfile(local):
            with open(local, "rb") as f:
                body = f.read()
            status = 200
            if os.path.isfile(local + ".status"):
                with open(local + ".status") as f:
                    status = int(f.read().strip())
        self.send_response(status)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Content-Type", "application/octet-stream")
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        self.reply(b"")

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        self.reply(self.rfile.read(length))


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def serve(cert, key):
    server = Server(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(CERTS, cert), os.path.join(CERTS, key))
    server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server.server_address[1]


trusted = serve("localhost.pem", "localhost.key")
untrusted = serve("untrusted.pem", "untrusted.key")
with open(os.path.join(ROOT, "ports.tmp"), "w") as f:
    f.write("%d %d\n" % (trusted, untrusted))
os.replace(os.path.join(ROOT, "ports.tmp"), os.path.join(ROOT, "ports"))
threading.Event().wait()

#!/usr/bin/env python3
"""An HTTPS file server on 127.0.0.1 for tests.

Serves the files of ROOT (no folders above it) over TLS with the given
certificate and key, HTTP/1.1 with kept connections. Prints its port on a line
of its own once it listens. Appends each requested path to LOG before it
answers. A marker file beside a served file changes its answer:
NAME.cut   sends the headers and half the body, then closes the connection;
NAME.stall sends the headers, then one byte every 50 ms of a body that would
           take a day, until the client goes;
NAME.unsized sends no length, then half the body, and closes the connection;
NAME.chunked sends the whole body in chunks of 1000 bytes;
NAME.length announces the length it holds instead of the body's, sends the
           body and closes the connection;
NAME.hold  holds the answer back until the marker is removed.
With PLAIN as the fifth argument it serves plain HTTP instead.
"""
import http.server
import os
import ssl
import sys
import time


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        with open(self.server.request_log, "a") as log:
            log.write(self.path + "\n")
        name = self.path.lstrip("/")
        path = os.path.join(self.server.root, name)
        if "/" in name or name.startswith(".") or not os.path.isfile(path):
            self.send_error(404)
            return
        while os.path.exists(path + ".hold"):
            time.sleep(0.02)
        with open(path, "rb") as served:
            body = served.read()
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        if os.path.exists(path + ".chunked"):
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            for start in range(0, len(body), 1000):
                chunk = body[start : start + 1000]
                self.wfile.write(b"%x\r\n%s\r\n" % (len(chunk), chunk))
            self.wfile.write(b"0\r\n\r\n")
            return
        if os.path.exists(path + ".unsized"):
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(body[: len(body) // 2])
            self.close_connection = True
            return
        if os.path.exists(path + ".length"):
            with open(path + ".length") as announced:
                self.send_header("Content-Length", announced.read().strip())
            self.end_headers()
            self.wfile.write(body)
            self.close_connection = True
            return
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if os.path.exists(path + ".cut"):
            self.wfile.write(body[: len(body) // 2])
            self.wfile.flush()
            self.close_connection = True
            return
        if os.path.exists(path + ".stall"):
            try:
                for byte in range(len(body)):
                    self.wfile.write(body[byte : byte + 1])
                    self.wfile.flush()
                    time.sleep(0.05)
            except OSError:
                pass
            self.close_connection = True
            return
        self.wfile.write(body)


def main():
    root, cert, key, request_log = sys.argv[1:5]
    plain = sys.argv[5:] == ["PLAIN"]
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.root = root
    server.request_log = request_log
    if not plain:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()

# SPDX-License-Identifier: GPL-3.0-or-later
"""A loopback HTTP server for the real-browser cache test.

Serves one folder on 127.0.0.1 with a port the system picks, and writes that
port to a file once it listens. Every response may be cached for an hour, so
the browser keeps it in its disk cache. Files under gz/ go out gzip-coded
(Content-Encoding: gzip), as a server that compresses on the fly sends them.

usage: cache_server.py FOLDER PORT_FILE
"""

import gzip
import http.server
import os
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    def end_headers(self):
        self.send_header("Cache-Control", "public, max-age=3600")
        super().end_headers()

    def do_GET(self):
        path = self.translate_path(self.path)
        if "/gz/" not in self.path or not os.path.isfile(path):
            return super().do_GET()
        with open(path, "rb") as f:
            body = gzip.compress(f.read())
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Encoding", "gzip")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, format, *args):
        sys.stderr.write("server: " + format % args + "\n")


def main():
    folder, port_file = sys.argv[1], os.path.abspath(sys.argv[2])
    os.chdir(folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    with open(port_file + ".tmp", "w") as f:
        f.write(str(server.server_address[1]))
    os.replace(port_file + ".tmp", port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()

"""Serves the built page on 127.0.0.1 for trying it out: python3 serve.py [--port N] FOLDER.

Port 0 (the default) takes a free port; the address is printed once the server
listens. Only the Python standard library is used."""

import argparse
import functools
import http.server
import sys


class PageHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".js": "text/javascript",
        ".wasm": "application/wasm",
        ".MRV": "application/octet-stream",
    }

    def end_headers(self):
        # Every reload gets the files just built.
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def log_message(self, format, *args):
        pass


def serve(folder, port, ready=None):
    """Serves folder until interrupted; ready(url) is called once it listens."""
    handler = functools.partial(PageHandler, directory=folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
    url = "http://127.0.0.1:%d/" % server.server_address[1]
    if ready:
        ready(url)
    return server, url


def main():
    parser = argparse.ArgumentParser(description="Serves the RAVO web page on 127.0.0.1.")
    parser.add_argument("--port", type=int, default=0, help="port; 0 takes a free one")
    parser.add_argument("folder")
    args = parser.parse_args()
    server, url = serve(args.folder, args.port)
    print("Serving the RAVO page at %s (Ctrl-C stops)" % url, flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        print(file=sys.stderr)


if __name__ == "__main__":
    main()

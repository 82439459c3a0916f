"""Times the web page against the native program on one picture, on this machine:

    python3 bench/web_page.py [--runs N] [--page DIR] [--ravo BIN] PICTURE [viewer options]

Page: from the moment the picture is dropped on the page to the last rows of
the finished screen reaching the page, and of that the drawing alone (from the
switch to graphics); the median and the fastest of N runs in headless Chromium.
Native: the whole run of ravo --display=none with the same options (a process
started, the picture drawn; that screen makes no pauses for the beep and no key
wait), median and fastest of N. The page is the one the web tests build
(build/web/page) unless --page names another."""

import argparse
import os
import statistics
import subprocess
import sys
import threading
import time

REPO = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
sys.path.insert(0, os.path.join(REPO, "tests", "web"))
sys.path.insert(0, os.path.join(REPO, "web"))

import browser  # noqa: E402
import serve  # noqa: E402

def page_times(folder, picture, options, runs):
    server, url = serve.serve(folder, 0)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    drawn, drawing = [], []
    try:
        with browser.Browser(browser.find_chromium()) as b:
            b.open(url)
            if not b.wait_for("document.body.dataset.state === 'idle'", 30):
                sys.exit("the page did not load")
            set_options = {
                "-e": "document.querySelector('input[name=mode][value=ega]').checked = true",
            }
            for option in options:
                if option in set_options:
                    b.evaluate(set_options[option])
                elif option.startswith("-m"):
                    b.evaluate("document.querySelector('input[name=mode][value=svga]').checked = true;"
                               "document.getElementById('svga-mode').value = %r" % option[2:])
                elif option.startswith("-u"):
                    b.evaluate("document.querySelector('input[name=dither][value=uniform]').checked"
                               " = true; document.getElementById('level').value = %r" % option[2:])
                else:
                    sys.exit("only -e, -m### and -u# are set on the page here, not " + option)
            for _ in range(runs):
                b.evaluate("document.body.dataset.state = 'opening'")
                b.drop_file("#screen", picture)
                if not b.wait_for("document.body.dataset.state === 'waiting'", 60):
                    sys.exit("the page did not finish the picture")
                drawn.append(int(b.evaluate("document.body.dataset.drawnMs")))
                drawing.append(int(b.evaluate("document.body.dataset.drawingMs")))
                b.press_key("q")
                b.wait_for("document.body.dataset.state === 'done'", 10)
            command = b.evaluate("document.getElementById('command').textContent")
    finally:
        server.shutdown()
    return drawn, drawing, command


def native_times(ravo, picture, options, runs):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        subprocess.run([ravo, "--display=none", *options, picture], stdout=subprocess.DEVNULL,
                       check=True)
        times.append((time.perf_counter() - start) * 1000)
    return times


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--page", default=os.path.join(REPO, "build", "web", "page"))
    parser.add_argument("--ravo", default=os.path.join(REPO, "build", "ravo"))
    parser.add_argument("picture")
    parser.add_argument("options", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    picture = os.path.abspath(args.picture)

    drawn, drawing, command = page_times(args.page, picture, args.options, args.runs)
    native = native_times(args.ravo, picture, args.options, args.runs)
    print("command line: %s (%d runs each)" % (command, args.runs))
    print("page, drop to finished screen: median %d ms, fastest %d ms" % (
        statistics.median(drawn), min(drawn)))
    print("page, drawing alone:           median %d ms, fastest %d ms" % (
        statistics.median(drawing), min(drawing)))
    print("native, whole run:             median %.0f ms, fastest %.0f ms" % (
        statistics.median(native), min(native)))


if __name__ == "__main__":
    main()

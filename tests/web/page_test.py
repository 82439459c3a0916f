"""The web page in headless Chromium, against the native program.

    page_test.py CASE --ravo BIN --build DIR --repo DIR [--shared DIR]

Each case opens pictures on the page with some choices, waits for the key wait,
and compares the canvas and the PNG behind the download link with the PNG that
the native program saves (--display=none --save) for the command line that the
page shows, pixel for pixel and colour for colour; the viewer's text and exit
code must be the native program's too. Cases:

    vga, ega, svga, uniform   one mode or colour method each
    damaged                   damaged GIFs: the viewer's own message, or the rows it drew
    files                     a palette file of one's own, and file names that need care
    key                       the wait lasts until a key or a click, then the viewer ends

The page is built with scripts/web into BUILD/web (once, under a lock). The test
reports itself skipped (exit code 77) when emcc or Chromium is missing. Pictures
come from the corpus under --shared when it is there, else the build's demo.gif."""

import argparse
import base64
import fcntl
import os
import re
import shlex
import shutil
import struct
import subprocess
import sys
import tempfile
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "screens"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "web"))

import browser  # noqa: E402
import screenlib  # noqa: E402
import serve  # noqa: E402

from screenlib import fail, skip  # noqa: E402

# Corpus pictures: larger than every screen, smaller, and interlaced.
LARGE = "wuffs/test/data/harvesters.gif"
SMALL = "wuffs/test/data/hibiscus.regular.gif"
INTERLACED = "image-gif/tests/samples/interlaced.gif"


def build_page(repo, build):
    """Builds the page into BUILD/web; returns its folder. Parallel tests build once."""
    out = os.path.join(build, "web")
    with open(os.path.join(build, "web.lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        result = subprocess.run(
            [os.path.join(repo, "scripts", "web"), "--build-only", "--out=" + out,
             "--native=" + build],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if result.returncode != 0:
        print(result.stdout)
        fail("scripts/web could not build the page")
    return os.path.join(out, "page")


def png_header(path):
    """IHDR's bit depth and colour type, and the PLTE entries, of a PNG file."""
    with open(path, "rb") as f:
        data = f.read()
    pos, depth, colour, palette = 8, None, None, None
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            depth, colour = body[8], body[9]
        elif kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        pos += 12 + length
    return depth, colour, palette


class Page:
    """The page in one browser, and the native program to compare it with."""

    def __init__(self, b, url, ravo, scratch):
        self.b = b
        self.ravo = ravo
        self.scratch = scratch
        b.call("Emulation.setDeviceMetricsOverride", width=1400, height=1100, deviceScaleFactor=1,
               mobile=False)
        self.url = url
        b.call("Network.enable")
        b.open(url)
        if not b.wait_for("document.body.dataset.state === 'idle'", 30):
            fail("the page did not load: " + str(self.status()))

    def check_requests(self):
        """The page and its worker asked for nothing but the page's own files."""
        self.b.evaluate("1")  # takes in the events that came meanwhile
        urls = [e["params"]["request"]["url"] for e in self.b.events
                if e["method"] == "Network.requestWillBeSent"]
        if not urls:
            fail("no requests were seen; the check below would prove nothing")
        foreign = [u for u in urls if not u.startswith((self.url, "blob:", "data:"))]
        if foreign:
            fail("the page reached beyond its own files: %s" % foreign[:5])

    def status(self):
        return self.b.evaluate("document.body.dataset.state + ': ' + "
                               "document.getElementById('status').textContent")

    def state(self):
        return self.b.evaluate("document.body.dataset.state")

    def choose(self, mode="vga", svga_mode="106", uniform=None, screen_gamma="1.7",
               input_gamma=None):
        """Sets the form as a user would, before the picture is opened."""
        script = """(() => {
          const set = (selector, value) => { document.querySelector(selector).value = value; };
          document.querySelector('input[name=mode][value=%s]').checked = true;
          set('#svga-mode', %s);
          document.querySelector('input[name=dither][value=%s]').checked = true;
          set('#level', %s);
          set('#screen-gamma', %s);
          document.getElementById('input-gamma-on').checked = %s;
          set('#input-gamma', %s);
        })()""" % (mode, repr(svga_mode), "diffusion" if uniform is None else "uniform",
                   repr(uniform or ""), repr(screen_gamma), "true" if input_gamma else "false",
                   repr(input_gamma or "2.2"))
        self.b.evaluate(script)

    def open_picture(self, path):
        # The state is cleared first, so that the wait below sees this run's end.
        self.b.evaluate("document.getElementById('picture').value = '';"
                        "document.body.dataset.state = 'opening'")
        self.b.set_file("#picture", path)

    def drop_picture(self, path):
        self.b.evaluate("document.body.dataset.state = 'opening'")
        self.b.drop_file("#screen", path)

    def wait_until(self, states, seconds=60):
        test = " || ".join("document.body.dataset.state === '%s'" % s for s in states)
        if not self.b.wait_for(test, seconds):
            fail("the page did not reach %s: %s" % ("/".join(states), self.status()))
        return self.state()

    def command(self):
        return self.b.evaluate("document.getElementById('command').textContent")

    def text(self):
        return self.b.evaluate("document.getElementById('output').textContent")

    def exit_code(self):
        return int(self.b.evaluate("document.body.dataset.exitCode"))

    def canvas_rgb(self):
        """The canvas as (width, height, rows of (r, g, b))."""
        value = self.b.evaluate("""(() => {
          const c = document.getElementById('screen');
          const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
          let s = '';
          for (let i = 0; i < d.length; i += 0x8000)
            s += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000));
          return [c.width, c.height, btoa(s)];
        })()""")
        width, height, data = value[0], value[1], base64.b64decode(value[2])
        rows = [[tuple(data[4 * (y * width + x):4 * (y * width + x) + 3]) for x in range(width)]
                for y in range(height)]
        return width, height, rows

    def downloaded_png(self, name):
        """The file behind the download link, saved as name in the scratch folder."""
        value = self.b.evaluate("""(async () => {
          const a = document.getElementById('download');
          if (a.hidden || !a.href) return null;
          const bytes = new Uint8Array(await (await fetch(a.href)).arrayBuffer());
          let s = '';
          for (let i = 0; i < bytes.length; i += 0x8000)
            s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
          return [a.download, btoa(s)];
        })()""")
        if value is None:
            fail("the page offers no PNG to download: " + str(self.status()))
        path = os.path.join(self.scratch, name)
        with open(path, "wb") as f:
            f.write(base64.b64decode(value[1]))
        return value[0], path

    def native(self, command, folder, save=True):
        """Runs the page's command line natively in folder: (exit code, text, PNG path or None)."""
        args = shlex.split(command)
        if args[0] != "ravo":
            fail("the page's command line does not start with ravo: " + command)
        png = os.path.join(self.scratch, "native.png")
        if os.path.exists(png):
            os.remove(png)
        front = ["--display=none"] + (["--save=" + png] if save else [])
        result = subprocess.run([self.ravo, *front, *args[1:]], cwd=folder, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, timeout=60)
        return (result.returncode, result.stdout.decode("utf-8", "replace"),
                png if os.path.exists(png) else None)


def compare_screens(page, picture, label):
    """The page in its key wait against the native program's PNG for the same command line."""
    page.wait_until(["waiting"])
    command = page.command()
    code, text, native_png = page.native(command, os.path.dirname(picture))
    if native_png is None:
        fail("%s: the native program saved no PNG for: %s" % (label, command))
    width, height, native_rgb, native_indices = screenlib.read_png(native_png)
    _, _, native_palette = png_header(native_png)

    name, page_png = page.downloaded_png("page.png")
    expected_name = os.path.splitext(os.path.basename(picture))[0] + ".png"
    if name != expected_name:
        fail("%s: the download is named %r, not %r" % (label, name, expected_name))
    depth, colour, palette = png_header(page_png)
    if (depth, colour) != (8, 3) or palette is None or len(palette) != 16:
        fail("%s: the page's PNG is not 8-bit indexed with 16 colours (depth %s, type %s, %s "
             "colours)" % (label, depth, colour, None if palette is None else len(palette)))
    if palette != native_palette:
        fail("%s: PLTE differs: page %s, native %s" % (label, palette, native_palette))
    page_width, page_height, _, page_indices = screenlib.read_png(page_png)
    if (page_width, page_height) != (width, height):
        fail("%s: the page's PNG is %dx%d, native %dx%d" % (label, page_width, page_height, width,
                                                           height))
    difference = screenlib.first_difference(native_indices, page_indices)
    if difference:
        fail("%s: PNG indices differ at %s for %s" % (label, difference, command))

    canvas_width, canvas_height, canvas = page.canvas_rgb()
    if (canvas_width, canvas_height) != (width, height):
        fail("%s: the canvas is %dx%d, the screen %dx%d" % (label, canvas_width, canvas_height,
                                                           width, height))
    difference = screenlib.first_difference(native_rgb, canvas)
    if difference:
        fail("%s: canvas differs at %s for %s" % (label, difference, command))

    # The key ends the wait; then text and exit code are the native program's.
    page.b.press_key("q")
    page.wait_until(["done"])
    if page.text() != text or page.exit_code() != code:
        fail("%s: the page said %r with exit code %d; natively %r with %d" % (
            label, page.text(), page.exit_code(), text, code))
    print("ok: %s: %s (%dx%d)" % (label, command, width, height))


def pictures(shared, build):
    """Pictures for the screen cases: from the corpus when there, else the demo picture."""
    corpus = os.path.join(shared, "corpus") if shared else ""
    if corpus and all(os.path.exists(os.path.join(corpus, p)) for p in (LARGE, SMALL, INTERLACED)):
        return {k: os.path.join(corpus, p) for k, p in
                (("large", LARGE), ("small", SMALL), ("interlaced", INTERLACED))}
    demo = os.path.join(build, "demo.gif")
    return {"large": demo, "small": demo, "interlaced": demo}


def case_screens(page, chosen, runs):
    for label, picture, choices, drop in runs:
        page.choose(**choices)
        if drop:
            page.drop_picture(chosen[picture])
        else:
            page.open_picture(chosen[picture])
        compare_screens(page, chosen[picture], label)


def case_damaged(page, chosen, scratch):
    """A damaged GIF gets the viewer's own message and exit code, or, with the
    image data cut short, the rows drawn so far; the page never hangs."""
    with open(chosen["large"], "rb") as f:
        whole = f.read()
    # The GIF's first image descriptor: after the header, the screen descriptor
    # and the global colour table (when the flags byte announces one).
    flags = whole[10]
    table = 3 * (2 << (flags & 7)) if flags & 0x80 else 0
    header_end = 13 + table
    cases = [
        ("not-a-gif.gif", b"GIX" + whole[3:200], "message"),
        ("no-image.gif", whole[:header_end], "message"),
        ("empty.gif", b"", "message"),
        ("cut.gif", whole[:len(whole) // 3], "screen"),
    ]
    page.choose()
    for name, data, expect in cases:
        path = os.path.join(scratch, name)
        with open(path, "wb") as f:
            f.write(data)
        page.open_picture(path)
        if expect == "screen":
            compare_screens(page, path, "damaged " + name)
            continue
        compare_ending(page, scratch, "damaged " + name)
        last = page.text().strip().splitlines()[-1]
        if "RAVO" in last:
            fail("damaged %s: the viewer printed no message of its own: %r" % (name, page.text()))


def compare_ending(page, folder, label):
    """A run that ends without a screen: the native program's text and exit code."""
    page.wait_until(["done", "failed"])
    code, text, _ = page.native(page.command(), folder, save=False)
    if page.state() != "done" or page.text() != text or page.exit_code() != code:
        fail("%s: the page ended %s with %r; natively %r with exit code %d" % (
            label, page.status(), page.text(), text, code))
    print("ok: %s: %s: %r, exit code %d" % (label, page.command(), text.strip().splitlines()[-1],
                                            code))


def case_files(page, chosen, scratch, mkmorva):
    """A palette file of the user's own is used as /NAME; a name the viewer cuts
    short, and a picture name without an extension, end as they do natively; a
    picture name that would read as an option, with a space, still opens."""
    mine = os.path.join(scratch, "MINE.MRV")
    colours = "000000,FFFFFF,FF0000,00FF00,0000FF,FFFF00,00FFFF,FF00FF,808080"
    subprocess.run([mkmorva, "--colours=" + colours, mine], check=True, stdout=subprocess.DEVNULL)
    odd = os.path.join(scratch, "-odd name.gif")
    shutil.copyfile(chosen["small"], odd)
    page.choose()
    page.b.set_file("#palette", mine)
    page.open_picture(odd)
    compare_screens(page, odd, "own palette, odd name")

    long_name = os.path.join(scratch, "A-LONG-PALETTE-NAME.MRV")
    shutil.copyfile(mine, long_name)
    page.b.evaluate("document.body.dataset.state = 'opening'")
    page.b.set_file("#palette", long_name)
    compare_ending(page, scratch, "palette name over 15 characters")

    page.b.evaluate("document.body.dataset.state = 'opening';"
                    "document.getElementById('palette-clear').click()")
    page.wait_until(["waiting"])
    if "/" in page.command().split()[1:-1]:
        fail("the default palette is back, yet the command line names one: " + page.command())
    page.b.press_key("q")
    page.wait_until(["done"])

    bare = os.path.join(scratch, "noext")
    shutil.copyfile(chosen["small"], bare)
    page.open_picture(bare)
    compare_ending(page, scratch, "picture without extension")

    # A name with control bytes, which the viewer's message repeats: the page
    # shows them as \xNN, in its text and in its command line, never raw (the
    # native program may pass them on raw or escape them itself).
    name = "esc\x1b[31mred\x07.gif"
    with open(os.path.join(scratch, name), "wb") as f:
        f.write(b"not a GIF")
    page.open_picture(os.path.join(scratch, name))
    page.wait_until(["done"])
    code, text, _ = page.native("ravo " + shlex.quote(name), scratch, save=False)
    shown = re.sub(r"[\x00-\x09\x0b-\x1f\x7f]", lambda m: "\\x%02x" % ord(m.group()), text)
    if page.text() != shown or "\x1b" in page.text() or page.exit_code() != code:
        fail("control bytes: the page said %r with exit code %d; natively %r with %d" % (
            page.text(), page.exit_code(), text, code))
    if page.command() != "ravo $'esc\\x1b[31mred\\x07.gif'":
        fail("control bytes: the command line is shown as %r" % page.command())
    print("ok: control bytes in a name: %s: %r" % (page.command(), page.text().splitlines()[-1]))


def case_key(page, chosen):
    """The key wait holds until a key or a click on the screen, then the viewer ends.
    The file chooser, which had the focus, does not keep the key."""
    page.choose()
    for label, end in (("a key", lambda: page.b.press_key("x")),
                       ("Enter", lambda: page.b.press_key("Enter")),
                       ("a click", lambda: click_screen(page))):
        page.open_picture(chosen["small"])
        page.wait_until(["waiting"])
        tones = page.b.evaluate("document.body.dataset.tones")
        if tones != "1000":
            fail("the beep before the wait was not one 1000 Hz tone: %r" % tones)
        # The worker sleeps in the key wait; a second look finds it still there,
        # also after Shift alone, which the PC's keyboard buffer never held.
        page.b.press_key("Shift")
        screenlib.wait_for(lambda: False, 0.5)
        if page.state() != "waiting":
            fail("the wait ended without a key: " + page.status())
        end()
        page.wait_until(["done"], 10)
        if page.exit_code() != 0:
            fail("%s: the viewer ended with exit code %d" % (label, page.exit_code()))
        print("ok: %s ends the wait" % label)


def click_screen(page):
    box = page.b.evaluate("""(() => {
      const r = document.getElementById('screen').getBoundingClientRect();
      return [r.left + r.width / 2, r.top + r.height / 2];
    })()""")
    for kind in ("mousePressed", "mouseReleased"):
        page.b.call("Input.dispatchMouseEvent", type=kind, x=box[0], y=box[1], button="left",
                    clickCount=1)


# Label, picture, choices on the form, and whether the picture is dropped on the
# page rather than opened with the file chooser.
SCREEN_RUNS = {
    "vga": [("VGA", "large", {}, False), ("VGA small", "small", {"screen_gamma": "2.2"}, False)],
    "ega": [("EGA", "large", {"mode": "ega"}, False),
            ("EGA interlaced", "interlaced", {"mode": "ega"}, True)],
    "svga": [("800x600", "large", {"mode": "svga", "svga_mode": "106"}, True)],
    "uniform": [("uniform", "large", {"uniform": "3"}, False),
                ("uniform level 0, input gamma", "small", {"uniform": "", "input_gamma": "2.0"},
                 False)],
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=[*SCREEN_RUNS, "damaged", "files", "key"])
    parser.add_argument("--ravo", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("--repo", required=True)
    parser.add_argument("--shared", default="")
    args = parser.parse_args()
    # The browser reads the pictures by their paths, and the native program runs
    # in their folders: every path is made absolute.
    for name in ("ravo", "build", "repo", "shared"):
        if getattr(args, name):
            setattr(args, name, os.path.abspath(getattr(args, name)))

    if shutil.which("emcmake") is None or shutil.which("em++") is None:
        skip("Emscripten is not installed (scripts/bootstrap --web installs it)")
    chromium = browser.find_chromium()
    if chromium is None:
        skip("Chromium is not installed (scripts/bootstrap --web installs it; RAVO_CHROMIUM "
             "names another)")

    folder = build_page(args.repo, args.build)
    server, url = serve.serve(folder, 0)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    chosen = pictures(args.shared, args.build)
    scratch = tempfile.mkdtemp(prefix="ravo-web-test-")
    try:
        with browser.Browser(chromium) as b:
            page = Page(b, url, args.ravo, scratch)
            if args.case in SCREEN_RUNS:
                case_screens(page, chosen, SCREEN_RUNS[args.case])
            elif args.case == "damaged":
                case_damaged(page, chosen, scratch)
            elif args.case == "files":
                mkmorva = os.path.join(os.path.dirname(args.ravo), "mkmorva")
                case_files(page, chosen, scratch, mkmorva)
            else:
                case_key(page, chosen)
            page.check_requests()
    finally:
        server.shutdown()
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()

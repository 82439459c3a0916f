#!/usr/bin/env python3
"""The terminal screen under tmux, chosen by --display=auto (no display server,
standard output a terminal).

  terminal_test.py RAVO BUILD_DIR key
      the picture is shown on the alternate screen with the cursor hidden; a key
      ends the run; the terminal is back as it was: main screen, cursor shown, the
      same terminal settings, and on the screen exactly the text the viewer printed
  terminal_test.py RAVO BUILD_DIR interrupt
      Ctrl-C at the picture ends the program by SIGINT and the terminal is back as
      it was all the same

The cases below run the program on a pseudo-terminal of their own and read every
byte it writes:

  terminal_test.py RAVO BUILD_DIR images
      pictures of 442 and 200 rows in kitty and iTerm2 images: a handful of images
      at most, each drawn over the one before (the same kitty id, the same place),
      and not more bytes than a few images'; with RAVO_SHARED_DIR set, hibiscus.gif
      and porsche.gif of the corpus too
  terminal_test.py RAVO BUILD_DIR probe
      a terminal the database does not know is asked for its attributes: sixel
      when it answers with attribute 4; blocks when it answers otherwise, not at
      all, with garbage, or when a multiplexer stands between (never asked then)
  terminal_test.py RAVO BUILD_DIR stop
      SIGTSTP at the key wait gives the terminal back (main screen, cursor, the
      settings of before) and stops; SIGCONT shows the picture again and waits
      again; one key then ends the run
  terminal_test.py RAVO BUILD_DIR choices
      --terminal= and --colours= and TERM=xterm-16color decide what is written
"""

import re
import signal

import os
import shlex
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import screenlib as lib  # noqa: E402

PICTURE = "demo.gif"
COLUMNS, ROWS = 100, 40


class Tmux:
    def __init__(self, tmp):
        self.base = ["tmux", "-L", "ravo-test-%d" % os.getpid(), "-f", "/dev/null"]
        self.tmp = tmp

    def __call__(self, *args, check=True):
        return subprocess.run(self.base + list(args), capture_output=True, text=True, check=check)

    def display(self, what):
        return self("display-message", "-p", "-t", "t", what).stdout.strip()

    def pane_text(self):
        lines = self("capture-pane", "-p", "-t", "t").stdout.split("\n")
        lines = [line.rstrip() for line in lines]
        while lines and lines[-1] == "":
            lines.pop()
        return lines

    def kill(self):
        self("kill-server", check=False)


def viewer_text(ravo, build):
    run = subprocess.run(
        [ravo, "--display=none", PICTURE], cwd=build, capture_output=True, timeout=30
    )
    lines = [line.rstrip() for line in run.stdout.decode().split("\n")]
    while lines and lines[-1] == "":
        lines.pop()
    return lines


# --- Cases on a pseudo-terminal ---------------------------------------------------

IMAGE_START = re.compile(rb"\x1b_Ga=T|\x1b\]1337;File=|\x1bP[0-9;]*q")
LEAVE = b"\x1b[?25h\x1b[?1049l"
ENTER = b"\x1b[?1049h"
POSITION = re.compile(rb"\x1b\[(\d+);(\d+)H$")
IMAGE_LIMIT = 6  # a handful: a few while drawing, one at the end


def clean_env(**extra):
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "TERM_PROGRAM", "COLORTERM", "TMUX", "STY",
                        "KITTY_WINDOW_ID", "LC_TERMINAL", "VTE_VERSION")}
    env["TERM"] = "xterm-256color"
    env.update(extra)
    return env


def start(ravo, build, tmp, picture, options=(), responder=None, size=(100, 40), **env):
    png = os.path.join(tmp, "screen.png")
    if os.path.exists(png):
        os.remove(png)
    run = lib.PtyRun([ravo, "--display=terminal", "--save=" + png, *options, picture], build,
                     clean_env(**env), tmp, columns=size[0], rows=size[1], responder=responder)
    if not run.read_until(lambda: lib.png_complete(png), 60):
        os.kill(run.pid, signal.SIGKILL)
        run.finish()
        lib.fail("no key wait for %s; standard error:\n%s" % (picture, run.stderr().decode(errors="replace")))
    return run


def run_to_key(ravo, build, tmp, picture, options=(), responder=None, **env):
    """Shows picture, presses a key at the key wait; the whole output."""
    run = start(ravo, build, tmp, picture, options, responder, **env)
    run.type(b"q")
    code = run.finish()
    if code != 0:
        lib.fail("%s ended with %d; standard error:\n%s" % (picture, code, run.stderr().decode(errors="replace")))
    return bytes(run.output), run


def images_in(output):
    """(start, length, cursor position before it) of every image in output."""
    starts = [m.start() for m in IMAGE_START.finditer(output)]
    leave = output.rfind(LEAVE)
    found = []
    for i, begin in enumerate(starts):
        stop = starts[i + 1] if i + 1 < len(starts) else (leave if leave > begin else len(output))
        place = POSITION.search(output[max(0, begin - 16) : begin])
        found.append((begin, stop - begin, place.group(0) if place else None))
    return found


def images_case(ravo, build):
    with tempfile.TemporaryDirectory() as tmp:
        pictures = []
        for name, width, height in (("hibiscus-sized.gif", 312, 442), ("porsche-sized.gif", 320, 200)):
            lib.write_gif(os.path.join(tmp, name), width, height,
                          lambda x, y: (x * 3 + y * 5 + (x * y >> 4)) & 255)
            pictures.append(name)
        shared = os.environ.get("RAVO_SHARED_DIR", "")
        for name, part in (("hibiscus.gif", "corpus/wuffs/test/data/hibiscus.regular.gif"),
                           ("porsche.gif", "corpus/giflib/original/pic/porsche.gif")):
            if shared and os.path.exists(os.path.join(shared, part)):
                os.symlink(os.path.join(shared, part), os.path.join(tmp, name))
                pictures.append(name)
        problems = []
        for picture in pictures:
            for kind, env in (("kitty", {"TERM": "xterm-kitty"}), ("iTerm2", {"TERM_PROGRAM": "iTerm.app"})):
                output, _ = run_to_key(ravo, tmp, tmp, picture, **env)
                images = images_in(output)
                largest = max((length for _, length, _ in images), default=0)
                print("%-18s %-6s %d images, %d bytes, %d bytes the largest"
                      % (picture, kind, len(images), len(output), largest))
                where = "%s in %s" % (picture, kind)
                if not 1 <= len(images) <= IMAGE_LIMIT:
                    problems.append("%s: %d images" % (where, len(images)))
                if len(output) > IMAGE_LIMIT * largest:
                    problems.append("%s: %d bytes, more than %d images of %d"
                                    % (where, len(output), IMAGE_LIMIT, largest))
                places = {place for _, _, place in images}
                if len(places) != 1 or None in places:
                    problems.append("%s: images at different places %r" % (where, places))
                if kind == "kitty":
                    heads = {output[b : b + 60].split(b"\x1b\\")[0] for b, _, _ in images}
                    ids = {re.search(rb"[,_]i=(\d+)", h).group(1) if re.search(rb"[,_]i=(\d+)", h) else None
                           for h in heads}
                    if len(ids) != 1 or None in ids:
                        problems.append("%s: not one image id: %r" % (where, heads))
        # A terminal wider than 4:3: the picture is as tall as it may be, and keeps
        # off the last row, since an image that reaches it scrolls the screen.
        for kind, env in (("kitty", {"TERM": "xterm-kitty"}), ("sixel", {"TERM": "mlterm"})):
            run = start(ravo, tmp, tmp, pictures[1], size=(200, 40), **env)
            run.type(b"q")
            run.finish()
            output = bytes(run.output)
            for begin, _, place in images_in(output):
                head = output[begin : begin + 80]
                row = int(POSITION.search(place).group(1)) if place else 0
                if kind == "kitty":
                    rows = int(re.search(rb",r=(\d+)", head).group(1))
                else:  # sixel: the raster's height in pixels, of 20-pixel rows
                    raster = re.search(rb'q"\d+;\d+;\d+;(\d+)', head)
                    rows = -(-int(raster.group(1)) // 20) if raster else 40
                if row + rows - 1 >= 40:
                    problems.append("%s on 200 x 40: rows %d to %d, the last row reached"
                                    % (kind, row, row + rows - 1))
    if problems:
        lib.fail("; ".join(problems))


def answer_attributes(reply):
    """A responder that answers a Primary Device Attributes query with reply."""
    asked = []

    def respond(new_output):
        if not asked and b"\x1b[c" in new_output:
            asked.append(True)
            return reply
        return None

    respond.asked = asked
    return respond


def probe_case(ravo, build):
    cases = [
        # (what, answer, extra environment, sixel expected, query expected)
        ("a sixel terminal", b"\x1b[?63;1;2;4;6;9;15;22c", {}, True, True),
        ("attribute 4 as the class only", b"\x1b[?4;6c", {}, False, True),
        ("no sixel", b"\x1b[?62;1;6;22c", {}, False, True),
        ("no answer", None, {}, False, True),
        ("garbage", b"\x1b[?6" + b"4" * 300 + b"\x1b]0;\x07c", {}, False, True),
        ("an answer cut short", b"\x1b[?63;4;6", {}, False, True),
        ("tmux between", b"\x1b[?63;4c", {"TMUX": "/tmp/tmux-0/default,1,0"}, False, False),
        ("screen between", b"\x1b[?63;4c", {"TERM": "screen-256color"}, False, False),
    ]
    problems = []
    with tempfile.TemporaryDirectory() as tmp:
        lib.write_gif(os.path.join(tmp, "small.gif"), 64, 48, lambda x, y: x ^ y)
        for what, answer, env, sixel, query in cases:
            env = dict({"TERM": "vt340"}, **env)
            respond = answer_attributes(answer)
            output, _ = run_to_key(ravo, tmp, tmp, "small.gif", responder=respond, **env)
            asked = b"\x1b[c" in output
            drew_sixel = re.search(rb"\x1bP[0-9;]*q", output) is not None
            if asked != query:
                problems.append("%s: asked %s" % (what, asked))
            if drew_sixel != sixel:
                problems.append("%s: sixel %s" % (what, drew_sixel))
            if answer and b"444" in output:
                problems.append("%s: the answer was echoed" % what)
    if problems:
        lib.fail("; ".join(problems))
    print("asked only without a multiplexer; sixel only for attribute 4")


def stop_case(ravo, build):
    import termios

    with tempfile.TemporaryDirectory() as tmp:
        # A small terminal keeps the images small: this is about the terminal's state.
        run = start(ravo, build, tmp, PICTURE, size=(40, 15), TERM="xterm-kitty")
        before = run.initial_modes
        if run.modes() == before:
            lib.fail("the keyboard is not in raw mode at the key wait")
        mark = len(run.output)
        os.kill(run.pid, signal.SIGTSTP)
        if not run.read_until(lambda: run.state() == "T" and LEAVE in run.output[mark:], 30):
            lib.fail("SIGTSTP: state %s, terminal put back: %s" % (run.state(), LEAVE in run.output[mark:]))
        if run.modes() != before:
            lib.fail("stopped with the terminal settings changed")
        if run.output.endswith(LEAVE) is False and run.output[mark:].rfind(ENTER) > run.output[mark:].rfind(LEAVE):
            lib.fail("stopped on the alternate screen")
        mark = len(run.output)
        os.kill(run.pid, signal.SIGCONT)

        def shown_again():
            after = run.output[mark:]
            return ENTER in after and after.rfind(b"\x1b_Gm=0") > after.find(ENTER)

        if not run.read_until(shown_again, 30):
            lib.fail("SIGCONT did not show the picture again: %r" % bytes(run.output[mark:][:200]))
        if run.modes() == before or run.modes()[3] & termios.ICANON:
            lib.fail("the keyboard is not raw again after SIGCONT")
        # Still waiting for its key.
        run.read_until(lambda: False, 0.3)
        if run.state() in ("gone", "Z"):
            lib.fail("the run ended without a key after SIGCONT")
        run.type(b"q")
        code = run.finish()
        tail = bytes(run.output[mark:])
    if code != 0:
        lib.fail("exit code %d after the key" % code)
    if not tail.endswith(LEAVE) and tail.rfind(LEAVE) < tail.rfind(ENTER):
        lib.fail("the terminal was not put back at the end")
    print("stopped with the terminal back, continued with the picture, one key ended the run")


def choices_case(ravo, build):
    truecolour = re.compile(rb"\x1b\[[0-9;]*[34]8;2;")
    indexed256 = re.compile(rb"\x1b\[[0-9;]*[34]8;5;")
    cases = [
        # (options, environment, image expected, 24-bit colours, 256 colours)
        ((), {"TERM": "xterm-16color"}, None, False, False),
        (("--colours=256",), {"COLORTERM": "truecolor"}, None, False, True),
        (("--colours=full",), {"TERM": "xterm-16color"}, None, True, None),
        (("--colours=8",), {}, None, False, False),
        (("--terminal=symbols",), {"TERM": "xterm-kitty"}, None, None, None),
        (("--terminal=sixel",), {}, rb"\x1bP[0-9;]*q", None, None),
        (("--terminal=kitty",), {}, rb"\x1b_Ga=T,i=", None, None),
        (("--terminal=iterm",), {}, rb"\x1b\]1337;File=", None, None),
    ]
    problems = []
    with tempfile.TemporaryDirectory() as tmp:
        lib.write_gif(os.path.join(tmp, "small.gif"), 64, 48, lambda x, y: (x * 4 + y) & 255)
        for options, env, image, full, c256 in cases:
            what = " ".join(options) + " " + " ".join("%s=%s" % kv for kv in env.items())
            output, _ = run_to_key(ravo, tmp, tmp, "small.gif", options, **env)
            has_image = IMAGE_START.search(output) is not None
            if image is None and has_image:
                problems.append(what + ": an image instead of blocks")
            if image is not None and re.search(image, output) is None:
                problems.append(what + ": no such image")
            if full is not None and (truecolour.search(output) is not None) != full:
                problems.append(what + ": 24-bit colours %s" % (not full))
            if c256 is not None and (indexed256.search(output) is not None) != c256:
                problems.append(what + ": 256 colours %s" % (not c256))
    if problems:
        lib.fail("; ".join(problems))
    print("every --terminal and --colours choice drew what it names")


def main():
    ravo, build, case = sys.argv[1], sys.argv[2], sys.argv[3]
    pty_cases = {"images": images_case, "probe": probe_case, "stop": stop_case, "choices": choices_case}
    if case in pty_cases:
        pty_cases[case](os.path.abspath(ravo), os.path.abspath(build))
        return
    lib.need("tmux")
    expected_text = viewer_text(ravo, build)
    with tempfile.TemporaryDirectory() as tmp:
        files = {name: os.path.join(tmp, name) for name in ("before", "after", "status", "png")}
        # The pane runs only this: the settings before, the viewer (whose output is
        # all that the pane shows), its exit status and the settings after. Then it
        # stays open to be looked at. The shell's own trap keeps it alive through a
        # Ctrl-C (its children still get the default action).
        script = (
            "trap : INT; stty -g > {before}; {ravo} --save={png} {picture}; echo $? > {status}.part; "
            "stty -g > {after}; mv {status}.part {status}; exec sleep 60"
        ).format(
            before=shlex.quote(files["before"]),
            after=shlex.quote(files["after"]),
            status=shlex.quote(files["status"]),
            png=shlex.quote(files["png"]),
            ravo=shlex.quote(ravo),
            picture=PICTURE,
        )
        tmux = Tmux(tmp)
        try:
            tmux(
                "new-session", "-d", "-s", "t", "-x", str(COLUMNS), "-y", str(ROWS), "-c", build,
                "env -u DISPLAY -u WAYLAND_DISPLAY TERM=xterm-256color sh -c " + shlex.quote(script),
            )
            if not lib.wait_for(lambda: lib.png_complete(files["png"]), 20):
                lib.fail("the viewer never reached its key wait; pane:\n" + "\n".join(tmux.pane_text()))
            # The picture: on the alternate screen, cursor hidden, drawn in colour.
            shown = lib.wait_for(
                lambda: tmux.display("#{alternate_on} #{cursor_flag}") == "1 0", 10
            )
            if not shown:
                lib.fail("alternate screen and hidden cursor expected while the picture is shown, "
                         "tmux says: " + tmux.display("#{alternate_on} #{cursor_flag}"))
            picture = tmux("capture-pane", "-p", "-e", "-t", "t").stdout.split("\n")
            coloured = [line for line in picture if "\x1b[" in line]
            if len(coloured) < 10:
                lib.fail("only %d coloured lines on the alternate screen" % len(coloured))
            if case == "key":
                tmux("send-keys", "-t", "t", "q")
                expected_status = "0"
            elif case == "interrupt":
                tmux("send-keys", "-t", "t", "C-c")
                expected_status = "130"  # the shell's code for an end by SIGINT
            else:
                lib.fail("unknown case " + case)
            if not lib.wait_for(lambda: os.path.exists(files["status"]), 10):
                lib.fail("the viewer did not end; pane:\n" + "\n".join(tmux.pane_text()))
            with open(files["status"]) as f:
                status = f.read().strip()
            state = tmux.display("#{alternate_on} #{cursor_flag}")
            text = tmux.pane_text()
        finally:
            tmux.kill()
        with open(files["before"]) as f, open(files["after"]) as g:
            before, after = f.read(), g.read()
    problems = []
    if status != expected_status:
        problems.append("exit status %s, expected %s" % (status, expected_status))
    if state != "0 1":
        problems.append("alternate screen / cursor flags afterwards %r, expected '0 1'" % state)
    if before != after:
        problems.append("terminal settings changed: %r -> %r" % (before, after))
    if text != expected_text:
        problems.append("screen afterwards:\n%s\nexpected the viewer's text:\n%s"
                        % ("\n".join(text), "\n".join(expected_text)))
    if problems:
        lib.fail("; ".join(problems))
    print("picture on the alternate screen (%d coloured lines); %s ended the run; terminal restored"
          % (len(coloured), "a key" if case == "key" else "Ctrl-C"))


if __name__ == "__main__":
    main()

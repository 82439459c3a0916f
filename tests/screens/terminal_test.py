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
"""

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


def main():
    ravo, build, case = sys.argv[1], sys.argv[2], sys.argv[3]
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

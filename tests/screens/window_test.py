#!/usr/bin/env python3
"""The window screen under a private X server.

  window_test.py RAVO BUILD_DIR screenshot OPTIONS...
      the window, once the viewer waits for its key, shows exactly the --save PNG of
      the same run (EGA's 350 rows repeated up to 480); a key press ends the run with
      the viewer's own standard output
  window_test.py RAVO BUILD_DIR close
      with --display=auto the window is chosen; closing it ends the run like a key
  window_test.py RAVO BUILD_DIR tone
      the beep is about 100 ms of a 1000 Hz square wave (SDL's disk audio driver)
  window_test.py RAVO BUILD_DIR first-size
      the first window is the largest whole multiple of the mode within nine tenths
      of the display (1280 x 960 on 1920 x 1080), or the largest 4:3 size the display
      holds when the mode is larger (800 x 600 on 800 x 480: 640 x 480)
  window_test.py RAVO BUILD_DIR resize OPTIONS...
      a resized window shows the screen scaled by nearest neighbour at 4:3 on black,
      in exactly the screen's colours
  window_test.py RAVO BUILD_DIR quiet
      with display variables that lead nowhere, SDL's search for a display adds
      nothing to standard error
  window_test.py RAVO BUILD_DIR full-screen
      F11 makes the window the whole display, Alt+Enter the window again; neither
      ends the key wait; standard error holds only the program's own lines
"""

import array
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import screenlib as lib  # noqa: E402

PICTURE = "demo.gif"  # made by the build; named relative to the build folder


def viewer_output(ravo, build, options):
    """Standard output and exit code of the same run without a screen."""
    run = subprocess.run(
        [ravo, "--display=none", *options, PICTURE], cwd=build, capture_output=True, timeout=30
    )
    return run.stdout, run.returncode


class WindowRun:
    def __init__(self, x, ravo, build, options, tmp, display="--display=window", **env):
        self.png = os.path.join(tmp, "screen.png")
        self.process = subprocess.Popen(
            [ravo, display, "--save=" + self.png, *options, PICTURE],
            cwd=build,
            env=x.env(**env),
            stdout=subprocess.PIPE,
            stderr=subprocess.PIPE,
        )
        self.x = x
        self.tmp = tmp

    def wait_for_key_wait(self):
        started = time.monotonic()
        if not lib.wait_for(lambda: lib.png_complete(self.png) or self.process.poll() is not None, 60):
            self.finish_with_failure("the viewer never started its key wait")
        if self.process.poll() is not None:
            self.finish_with_failure("the viewer ended before its key wait")
        self.key_wait_after = time.monotonic() - started

    def window(self):
        def find():
            # The viewer's window is the one with its title (the X server is ours).
            found = subprocess.run(
                ["xdotool", "search", "--onlyvisible", "--name", "^ravo - " + PICTURE + "$"],
                env=self.x.env(),
                capture_output=True,
                text=True,
            )
            ids = found.stdout.split()
            return int(ids[0]) if len(ids) == 1 else None

        window = lib.wait_for(find, 10)
        if window is None:
            listing = subprocess.run(["xwininfo", "-root", "-tree"], env=self.x.env(),
                                     capture_output=True, text=True).stdout
            self.finish_with_failure("no window titled 'ravo - %s' (viewer %s); windows:\n%s"
                                     % (PICTURE, "running" if self.process.poll() is None
                                        else "ended", listing))
        return window

    def screenshot(self, window):
        dump = os.path.join(self.tmp, "window.xwd")
        subprocess.run(["xwd", "-silent", "-id", str(window), "-out", dump], env=self.x.env(), check=True)
        return lib.read_xwd(dump)

    def end(self, timeout=15):
        try:
            out, err = self.process.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            out, err = self.process.communicate()
            lib.fail("the viewer did not end; standard error:\n" + err.decode(errors="replace"))
        return out, err, self.process.returncode

    def finish_with_failure(self, reason):
        if self.process.poll() is None:
            self.process.kill()
        out, err = self.process.communicate()
        lib.fail(reason + "; standard error:\n" + err.decode(errors="replace"))


def screenshot_case(ravo, build, options):
    expected_out, expected_code = viewer_output(ravo, build, options)
    with lib.XServer() as x, tempfile.TemporaryDirectory() as tmp:
        run = WindowRun(x, ravo, build, options, tmp, SDL_AUDIODRIVER="dummy")
        run.wait_for_key_wait()
        width, height, rgb, _ = lib.read_png(run.png)
        expected = lib.scaled_to_window(rgb, width, height)
        window = run.window()
        # The last rows reach the window right after the PNG is written.
        shot = []

        def matches():
            shot[:] = [run.screenshot(window)]
            w, h, pixels = shot[0]
            return (w, h) == (width, len(expected)) and lib.first_difference(expected, pixels) is None

        if not lib.wait_for(matches, 10, step=0.2):
            w, h, pixels = shot[0]
            run.finish_with_failure(
                "window %dx%d shows something else than the %dx%d screen scaled to %dx%d: "
                "first difference %r" % (w, h, width, height, width, len(expected),
                                         lib.first_difference(expected, pixels))
            )
        press_space(x, window)
        out, err, code = run.end()
    if code != expected_code or out != expected_out:
        lib.fail("after the key: exit code %d, standard output %r; without a screen: %d, %r"
                 % (code, out, expected_code, expected_out))
    print("window %dx%d equals the %dx%d screen; the key ended the run" % (width, len(expected), width, height))


def close_case(ravo, build):
    expected_out, expected_code = viewer_output(ravo, build, [])
    with lib.XServer() as x, tempfile.TemporaryDirectory() as tmp:
        # --display=auto: a display server answers, so the window is chosen.
        run = WindowRun(x, ravo, build, [], tmp, display="--display=auto", SDL_AUDIODRIVER="dummy")
        run.wait_for_key_wait()
        lib.close_window(x.display, run.window())
        out, err, code = run.end()
    if code != expected_code or out != expected_out:
        lib.fail("after closing the window: exit code %d, standard output %r; expected %d, %r"
                 % (code, out, expected_code, expected_out))
    print("closing the window ended the run")


def tone_case(ravo, build):
    with lib.XServer() as x, tempfile.TemporaryDirectory() as tmp:
        recording = os.path.join(tmp, "tone.raw")
        run = WindowRun(x, ravo, build, [], tmp, SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=recording)
        run.wait_for_key_wait()
        press_space(x, run.window())
        out, err, code = run.end()
        if code != 0:
            lib.fail("exit code %d; standard error:\n%s" % (code, err.decode(errors="replace")))
        samples = array.array("h")
        with open(recording, "rb") as f:
            samples.frombytes(f.read())
    if sys.byteorder == "big":
        samples.byteswap()
    rate = 44100
    runs = lib.tone_runs(samples, rate)
    if len(runs) != 1:
        lib.fail("expected one tone, heard %d stretches of sound: %r" % (len(runs), runs))
    first, length, crossings = runs[0]
    seconds = length / rate
    hertz = crossings / 2 / seconds
    levels = {abs(s) for s in samples[first : first + length]}
    print("tone: %.1f ms, %d zero crossings, %.1f Hz, levels %r" % (seconds * 1000, crossings, hertz, levels))
    if not 0.08 <= seconds <= 0.16:
        lib.fail("the tone lasts %.1f ms, not about 100 ms" % (seconds * 1000))
    if abs(hertz - 1000) > 20:
        lib.fail("the tone is %.1f Hz, not 1000 Hz" % hertz)
    if len(levels) != 1:
        lib.fail("not a square wave: sample levels %r" % sorted(levels))


def window_size(x, window):
    info = subprocess.run(["xwininfo", "-id", str(window)], env=x.env(), capture_output=True,
                          text=True).stdout
    values = dict(line.strip().split(":", 1) for line in info.splitlines() if ":" in line)
    return int(values.get("Width", 0)), int(values.get("Height", 0))


def check_picture(run, window, rgb, width, height, what):
    """Waits until the window shows the screen placed and scaled for its size, in
    the screen's colours, on black (so every pixel is a screen colour or black);
    the window's size and the picture's place."""
    found = []

    def shows():
        dump = os.path.join(run.tmp, "window.xwd")
        subprocess.run(["xwd", "-silent", "-id", str(window), "-out", dump], env=run.x.env(), check=True)
        w, h, rows = lib.read_xwd_planes(dump)
        left, top, pw, ph = lib.place_in_window(width, height, w, h)
        expected = lib.scaled_planes(rgb, width, height, pw, ph)
        black_row = bytes(w)
        problem = None
        for y, planes in enumerate(rows):
            if not top <= y < top + ph:
                if any(plane != black_row for plane in planes):
                    problem = "row %d of the border is not black" % y
                    break
                continue
            for plane, want in zip(planes, expected[y - top]):
                if plane[left : left + pw] != want:
                    x = next(i for i in range(pw) if plane[left + i] != want[i])
                    problem = "picture pixel (%d, %d) differs" % (x, y - top)
                    break
                if plane[:left] != black_row[:left] or plane[left + pw :] != black_row[left + pw :]:
                    problem = "the border of row %d is not black" % y
                    break
            if problem:
                break
        found[:] = [(w, h, (left, top, pw, ph), problem)]
        return problem is None

    if not lib.wait_for(shows, 20, step=0.2):
        w, h, place, problem = found[0]
        run.finish_with_failure("%s: window %dx%d, picture at %r: %s" % (what, w, h, place, problem))
    w, h, place, _ = found[0]
    if place[2] * 3 != place[3] * 4:
        run.finish_with_failure("%s: the picture is %dx%d, not 4:3" % (what, place[2], place[3]))
    return w, h, place


def xdotool(x, *args):
    subprocess.run(["xdotool", *args], env=x.env(), check=True)


def press_space(x, window):
    """The key that ends the run: pressed only. The viewer ends on the press and
    its window goes, so a release sent after it may find no window to go to."""
    xdotool(x, "keydown", "--window", str(window), "space")


def first_size_case(ravo, build):
    for display, options, expected in (("1920x1080", [], (1280, 960)),
                                       ("1920x1080", ["-e"], (1280, 960)),
                                       ("800x480", ["-m106"], (640, 480))):
        with lib.XServer(display) as x, tempfile.TemporaryDirectory() as tmp:
            run = WindowRun(x, ravo, build, options, tmp, SDL_AUDIODRIVER="dummy")
            run.wait_for_key_wait()
            width, height, rgb, _ = lib.read_png(run.png)
            window = run.window()
            w, h, place = check_picture(run, window, rgb, width, height, "first window")
            press_space(x, window)
            run.end()
        print("%dx%d screen on a %s display: first window %dx%d, picture %r"
              % (width, height, display, w, h, place))
        if (w, h) != expected:
            lib.fail("the first window is %dx%d, expected %dx%d" % ((w, h) + expected))


def resize_case(ravo, build, options):
    with lib.XServer("1600x1200") as x, tempfile.TemporaryDirectory() as tmp:
        run = WindowRun(x, ravo, build, options, tmp, SDL_AUDIODRIVER="dummy")
        run.wait_for_key_wait()
        width, height, rgb, _ = lib.read_png(run.png)
        window = run.window()
        # Twice the mode with black all round, once with a border, smaller than the
        # mode, and a tall thin window.
        for size in ((1300, 1000), (1000, 700), (500, 400), (300, 900)):
            xdotool(x, "windowsize", str(window), str(size[0]), str(size[1]))
            lib.wait_for(lambda: window_size(x, window) == size, 5)
            w, h, place = check_picture(run, window, rgb, width, height, "resized to %dx%d" % size)
            if (w, h) != size:
                run.finish_with_failure("the window is %dx%d, not %dx%d" % ((w, h) + size))
            print("window %dx%d: picture %dx%d at (%d, %d)" % (w, h, place[2], place[3], place[0], place[1]))
        press_space(x, window)
        run.end()


def full_screen_case(ravo, build):
    expected_out, expected_code = viewer_output(ravo, build, [])
    with lib.XServer("1920x1080") as x, tempfile.TemporaryDirectory() as tmp:
        x.start_window_manager()
        # The machine's own audio setup: without a sound device the program says so
        # in its own line, and nothing else may speak.
        run = WindowRun(x, ravo, build, [], tmp)
        run.wait_for_key_wait()
        print("key wait after %.1f s" % run.key_wait_after)
        width, height, rgb, _ = lib.read_png(run.png)
        window = run.window()
        for key, size in (("F11", (1920, 1080)), ("alt+Return", (1280, 960)), ("F11", (1920, 1080))):
            xdotool(x, "key", "--window", str(window), key)
            if not lib.wait_for(lambda: window_size(x, window) == size, 10):
                run.finish_with_failure("after %s the window is %dx%d, not %dx%d"
                                        % ((key,) + window_size(x, window) + size))
            w, h, place = check_picture(run, window, rgb, width, height, "after " + key)
            if run.process.poll() is not None:
                run.finish_with_failure(key + " ended the key wait")
            print("after %s: window %dx%d, picture %dx%d at (%d, %d)" % ((key, w, h) + place[2:] + place[:2]))
        press_space(x, window)
        out, err, code = run.end()
    if code != expected_code or out != expected_out:
        lib.fail("after the key: exit code %d, standard output %r; expected %d, %r"
                 % (code, out, expected_code, expected_out))
    foreign = [line for line in err.decode(errors="replace").splitlines() if not line.startswith("ravo: ")]
    if foreign:
        lib.fail("standard error holds lines the program did not write:\n" + "\n".join(foreign))
    print("F11 and Alt+Enter switched the screen; one key ended the run; standard error: %r" % err)


def quiet_case(ravo, build):
    """A display variable that leads nowhere: SDL is asked and finds nothing, and
    standard error holds only the program's own lines."""
    env = dict(os.environ)
    env.pop("XDG_RUNTIME_DIR", None)
    env.update({"DISPLAY": ":%d" % (4000 + os.getpid() % 1000), "WAYLAND_DISPLAY": "wayland-%d" % os.getpid(),
                "ASAN_OPTIONS": env.get("ASAN_OPTIONS", "") + ":detect_leaks=0"})
    env.pop("SDL_VIDEODRIVER", None)
    problems = []
    for display in ("--display=auto", "--display=window"):
        run = subprocess.run([ravo, display, "-r200"], cwd=build, env=env, capture_output=True, timeout=60)
        foreign = [line for line in run.stderr.decode(errors="replace").splitlines()
                   if not line.startswith("ravo: ")]
        if foreign:
            problems.append("%s: %r" % (display, foreign))
    if problems:
        lib.fail("standard error holds lines the program did not write: " + "; ".join(problems))
    print("no display server: standard error holds the program's own lines only")


def main():
    ravo, build, case = sys.argv[1], sys.argv[2], sys.argv[3]
    lib.need("xdotool", "xwd")
    if case == "screenshot":
        screenshot_case(ravo, build, sys.argv[4:])
    elif case == "close":
        close_case(ravo, build)
    elif case == "tone":
        tone_case(ravo, build)
    elif case == "first-size":
        first_size_case(ravo, build)
    elif case == "resize":
        resize_case(ravo, build, sys.argv[4:])
    elif case == "full-screen":
        full_screen_case(ravo, build)
    elif case == "quiet":
        quiet_case(ravo, build)
    else:
        lib.fail("unknown case " + case)


if __name__ == "__main__":
    main()

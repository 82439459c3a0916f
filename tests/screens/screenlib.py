"""Helpers of the screen tests: a private X server, PNG and XWD readers, the
scaling of the adapter's screen to the window, and the analysis of a recorded tone.

Only the Python standard library is used."""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

SKIP = 77  # CTest's SKIP_RETURN_CODE for these tests


def skip(reason):
    print("SKIP: " + reason)
    sys.exit(SKIP)


def fail(reason):
    print("FAIL: " + reason)
    sys.exit(1)


def need(*programs):
    for program in programs:
        if shutil.which(program) is None:
            skip(program + " is not installed")


def wait_for(predicate, seconds, step=0.05):
    """Polls predicate until it returns a true value or the time runs out."""
    deadline = time.monotonic() + seconds
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            return value
        time.sleep(step)


class XServer:
    """Xvfb on a free display number, for the length of a with-block. When DISPLAY
    is already set, that server is used instead."""

    def __init__(self, size=None):
        self.process = None
        self.wm = None
        # A server of a given size is always our own.
        self.size = size
        self.display = "" if size else os.environ.get("DISPLAY", "")

    def __enter__(self):
        if self.display:
            return self
        need("Xvfb")
        # Xvfb picks a free display number itself and writes it to the pipe. Without
        # -noreset the server starts over whenever its last client leaves, and a
        # client that connects meanwhile is refused (a probe, then the viewer).
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", (self.size or "1024x768") + "x24",
             "-nolisten", "tcp", "-noreset"],
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
            pass_fds=(write_end,),
        )
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as pipe:
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    break
                number += chunk
        if not number.strip().isdigit():
            self.process.kill()
            self.process.wait()
            fail("Xvfb did not start")
        self.display = ":" + number.strip().decode()
        return self

    def start_window_manager(self):
        """openbox on this server, for what only a window manager does (full screen)."""
        need("openbox", "xprop")
        self.wm_log = tempfile.TemporaryFile()
        self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env(),
                                   stdout=self.wm_log, stderr=subprocess.STDOUT)
        # Ready once its theme is loaded, the last step before it handles windows (a
        # window mapped before then may wait for the window manager a long time).
        ready = wait_for(lambda: self.wm.poll() is not None or "_OB_THEME(" in subprocess.run(
            ["xprop", "-root", "_OB_THEME"], env=self.env(), capture_output=True, text=True).stdout, 60)
        ended = self.wm.poll()
        if not ready or ended is not None:
            self.wm_log.seek(0)
            fail("openbox did not start (%s); it wrote: %r"
                 % ("no theme after 60 s" if ended is None else "ended with %r" % ended,
                    self.wm_log.read().decode(errors="replace")))

    def __exit__(self, *exc):
        if self.wm is not None:
            self.wm.terminate()
            self.wm.wait(timeout=10)
            self.wm_log.close()
        if self.process is not None:
            self.process.terminate()
            self.process.wait(timeout=10)

    def env(self, **extra):
        env = dict(os.environ)
        env["DISPLAY"] = self.display
        # Leaks inside the X and audio libraries are not the program's; the
        # sanitizer build would report them at exit.
        env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":detect_leaks=0"
        env.update(extra)
        return env


def png_complete(path):
    """True once the file at path is a whole PNG (it may still be being written)."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError:
        return False
    return data.startswith(b"\x89PNG") and data.endswith(b"IEND\xaeB`\x82")


def read_png(path):
    """An 8-bit indexed or RGB PNG as (width, height, rows of (r, g, b), indices or None)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail(path + " is not a PNG")
    pos = 8
    idat = b""
    palette = []
    width = height = depth = colour = 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos : pos + 8])
        body = data[pos + 8 : pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
        elif kind == b"PLTE":
            palette = [tuple(body[i : i + 3]) for i in range(0, len(body), 3)]
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    if depth != 8 or colour not in (2, 3):
        fail("%s: only 8-bit indexed or RGB PNGs are read here" % path)
    channels = 1 if colour == 3 else 3
    raw = zlib.decompress(idat)
    stride = width * channels
    rows = []
    previous = bytearray(stride)
    pos = 0
    for _ in range(height):
        kind = raw[pos]
        line = bytearray(raw[pos + 1 : pos + 1 + stride])
        pos += 1 + stride
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                pred = left if pa <= pb and pa <= pc else (up if pb <= pc else corner)
                line[i] = (line[i] + pred) & 255
        rows.append(bytes(line))
        previous = line
    if colour == 3:
        indices = rows
        rgb = [[palette[v] for v in row] for row in rows]
    else:
        indices = None
        rgb = [[tuple(row[i : i + 3]) for i in range(0, stride, 3)] for row in rows]
    return width, height, rgb, indices


def read_xwd(path):
    """A 24/32-bit TrueColor XWD dump as (width, height, rows of (r, g, b))."""
    with open(path, "rb") as f:
        data = f.read()
    header = struct.unpack(">25I", data[:100])
    header_size, version = header[0], header[1]
    if version != 7:
        fail(path + ": not an XWD version 7 file")
    width, height = header[4], header[5]
    byte_order = header[7]
    bits_per_pixel = header[11]
    bytes_per_line = header[12]
    red_mask, green_mask, blue_mask = header[14], header[15], header[16]
    ncolours = header[19]
    if bits_per_pixel != 32:
        fail(path + ": only 32 bits per pixel are read here")
    pos = header_size + 12 * ncolours
    fmt = "<I" if byte_order == 0 else ">I"

    def channel(value, mask):
        shift = (mask & -mask).bit_length() - 1
        return (value & mask) >> shift

    rows = []
    for y in range(height):
        line = data[pos + y * bytes_per_line : pos + y * bytes_per_line + 4 * width]
        row = []
        for x in range(width):
            (v,) = struct.unpack_from(fmt, line, 4 * x)
            row.append((channel(v, red_mask), channel(v, green_mask), channel(v, blue_mask)))
        rows.append(row)
    return width, height, rows


def read_xwd_planes(path):
    """A 32-bit TrueColor XWD dump as (width, height, rows), each row the bytes of
    its red, green and blue channels, (r, g, b): quick to compare whole."""
    with open(path, "rb") as f:
        data = f.read()
    header = struct.unpack(">25I", data[:100])
    header_size, version = header[0], header[1]
    if version != 7 or header[11] != 32:
        fail(path + ": only 32-bit XWD version 7 files are read here")
    width, height, byte_order, bytes_per_line = header[4], header[5], header[7], header[12]
    ncolours = header[19]

    def offset(mask):
        shift = (mask & -mask).bit_length() - 1
        if mask >> shift != 255 or shift % 8:
            fail(path + ": channels are not whole bytes")
        return shift // 8 if byte_order == 0 else 3 - shift // 8

    red, green, blue = (offset(m) for m in header[14:17])
    pos = header_size + 12 * ncolours
    rows = []
    for y in range(height):
        line = data[pos + y * bytes_per_line : pos + y * bytes_per_line + 4 * width]
        rows.append((line[red::4], line[green::4], line[blue::4]))
    return width, height, rows


def scaled_planes(rgb_rows, width, height, out_width, out_height):
    """scaled_to as rows of (r, g, b) channel bytes."""
    columns = [screen_row_for_window_row(x, width, out_width) for x in range(out_width)]
    by_screen_row = {}
    rows = []
    for y in range(out_height):
        source = screen_row_for_window_row(y, height, out_height)
        if source not in by_screen_row:
            line = [rgb_rows[source][c] for c in columns]
            by_screen_row[source] = tuple(bytes(p[i] for p in line) for i in range(3))
        rows.append(by_screen_row[source])
    return rows


def window_height_for(width, height):
    """The window's height: 4:3 from the width, never less than the screen."""
    return max(width * 3 // 4, height)


def screen_row_for_window_row(window_row, height, window_height):
    """The screen row under the centre of a window row."""
    return (2 * window_row + 1) * height // (2 * window_height)


def scaled_to_window(rgb_rows, width, height):
    window_height = window_height_for(width, height)
    return [rgb_rows[screen_row_for_window_row(w, height, window_height)] for w in range(window_height)]


def scaled_to(rgb_rows, width, height, out_width, out_height):
    """The screen scaled by nearest neighbour to out_width x out_height: each
    picture pixel shows the screen pixel under its centre."""
    columns = [screen_row_for_window_row(x, width, out_width) for x in range(out_width)]
    return [[rgb_rows[screen_row_for_window_row(y, height, out_height)][c] for c in columns]
            for y in range(out_height)]


def place_in_window(width, height, client_width, client_height):
    """(left, top, width, height) of the picture in a window of that size: the
    largest whole multiple of its 4:3 size that fits, else the largest 4:3 size."""
    pw, ph = width, window_height_for(width, height)
    times = min(client_width // pw, client_height // ph)
    if times >= 1:
        w, h = times * pw, times * ph
    else:
        w = client_width
        h = w * ph // pw
        if h > client_height:
            h = client_height
            w = h * pw // ph
    return ((client_width - w) // 2, (client_height - h) // 2, w, h)


def first_difference(expected, actual):
    """(x, y, expected, actual) of the first pixel that differs, or None."""
    if len(expected) != len(actual):
        return ("rows", len(expected), len(actual), None)
    for y, (a, b) in enumerate(zip(expected, actual)):
        if a != b:
            for x, (p, q) in enumerate(zip(a, b)):
                if p != q:
                    return (x, y, p, q)
            return ("width", y, len(a), len(b))
    return None


def tone_runs(samples, rate):
    """The stretches of sound in a signed 16-bit mono recording, as
    (first sample, length, zero crossings)."""
    runs = []
    start = None
    last_sound = None
    crossings = 0
    previous_sign = 0
    # Silence is a run of zero samples longer than 5 ms.
    gap = rate // 200
    for i, s in enumerate(samples):
        if s != 0:
            sign = 1 if s > 0 else -1
            if start is None or i - last_sound > gap:
                if start is not None:
                    runs.append((start, last_sound + 1 - start, crossings))
                start = i
                crossings = 0
                previous_sign = sign
            elif sign != previous_sign:
                crossings += 1
                previous_sign = sign
            last_sound = i
    if start is not None:
        runs.append((start, last_sound + 1 - start, crossings))
    return runs


def _x_auth(display_number):
    """(name, data) of the MIT cookie for the display from XAUTHORITY, or empty."""
    path = os.environ.get("XAUTHORITY") or os.path.expanduser("~/.Xauthority")
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError:
        return b"", b""
    pos = 0

    def field():
        nonlocal pos
        (length,) = struct.unpack(">H", data[pos : pos + 2])
        value = data[pos + 2 : pos + 2 + length]
        pos += 2 + length
        return value

    while pos + 2 <= len(data):
        pos += 2  # family
        field()  # address
        number = field()
        name = field()
        cookie = field()
        if number in (b"", str(display_number).encode()) and name == b"MIT-MAGIC-COOKIE-1":
            return name, cookie
    return b"", b""


def _pad(data):
    return data + b"\0" * (-len(data) % 4)


def close_window(display, window):
    """Asks a window to close as a window manager does: a WM_DELETE_WINDOW client
    message, sent over the X protocol directly (xdotool only destroys windows)."""
    import socket

    number = int(display.lstrip(":").split(".")[0])
    connection = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    connection.connect("/tmp/.X11-unix/X%d" % number)
    name, cookie = _x_auth(number)
    connection.sendall(
        struct.pack("<BxHHHHxx", ord("l"), 11, 0, len(name), len(cookie)) + _pad(name) + _pad(cookie)
    )

    def receive(count):
        data = b""
        while len(data) < count:
            chunk = connection.recv(count - len(data))
            if not chunk:
                fail("the X server closed the connection")
            data += chunk
        return data

    head = receive(8)
    if head[0] != 1:
        fail("the X server refused the connection")
    (extra,) = struct.unpack("<H", head[6:8])
    receive(4 * extra)

    def intern(atom_name):
        encoded = atom_name.encode()
        request = struct.pack("<BBHHxx", 16, 0, 2 + (len(encoded) + 3) // 4, len(encoded))
        connection.sendall(request + _pad(encoded))
        while True:
            reply = receive(32)
            if reply[0] == 1:
                (length,) = struct.unpack("<I", reply[4:8])
                receive(4 * length)
                return struct.unpack("<I", reply[8:12])[0]
            if reply[0] == 0:
                fail("InternAtom %s failed" % atom_name)

    protocols = intern("WM_PROTOCOLS")
    delete = intern("WM_DELETE_WINDOW")
    event = struct.pack("<BBHII5I", 33, 32, 0, window, protocols, delete, 0, 0, 0, 0)
    connection.sendall(struct.pack("<BBHII", 25, 0, 11, window, 0) + event)
    # A round trip, so that the message is delivered before the connection ends.
    intern("WM_PROTOCOLS")
    connection.close()


def write_gif(path, width, height, pixel):
    """A GIF of width x height whose pixel (x, y) has colour index pixel(x, y) of
    a 256-entry grey-and-hue table. The LZW data is all literal codes, with a clear
    code every 254 of them so that codes stay 9 bits wide."""
    table = bytearray()
    for i in range(256):
        table += bytes(((i * 7) & 255, (i * 13) & 255, (i * 29) & 255))
    out = bytearray(b"GIF89a")
    out += struct.pack("<HHBBB", width, height, 0xF7, 0, 0)  # global table of 256 colours
    out += table
    out += b"," + struct.pack("<HHHHB", 0, 0, width, height, 0)  # image descriptor
    out += bytes((8,))  # minimum code size
    clear, end = 256, 257
    bits = 0
    nbits = 0
    data = bytearray()

    def put(code):
        nonlocal bits, nbits
        bits |= code << nbits
        nbits += 9
        while nbits >= 8:
            data.append(bits & 255)
            bits >>= 8
            nbits -= 8

    put(clear)
    count = 0
    for y in range(height):
        for x in range(width):
            if count == 254:
                put(clear)
                count = 0
            put(pixel(x, y) & 255)
            count += 1
    put(end)
    if nbits:
        data.append(bits & 255)
    for i in range(0, len(data), 255):
        block = data[i : i + 255]
        out += bytes((len(block),)) + block
    out += b"\0;"
    with open(path, "wb") as f:
        f.write(out)


class PtyRun:
    """The program on a pseudo-terminal of its own, started as a shell with job
    control starts a job: in its own process group, the terminal's foreground
    group, under a session leader that waits for it. Standard output and input
    are the terminal; standard error goes to a file."""

    def __init__(self, argv, cwd, env, tmp, columns=100, rows=40, responder=None):
        import fcntl
        import termios

        self.output = bytearray()
        self.responder = responder  # called with each new chunk; returns bytes to type
        self.err_path = os.path.join(tmp, "stderr")
        master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, columns * 10, rows * 20))
        self.initial_modes = termios.tcgetattr(slave)
        pid_read, pid_write = os.pipe()
        go_read, go_write = os.pipe()
        leader = os.fork()
        if leader == 0:  # the session leader: a stand-in for the shell
            try:
                os.close(master)
                os.close(pid_read)
                os.setsid()
                fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
                child = os.fork()
                if child == 0:  # the job
                    os.setpgid(0, 0)
                    os.close(go_write)
                    os.read(go_read, 1)  # until the job owns the terminal
                    err = os.open(self.err_path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
                    os.dup2(slave, 0)
                    os.dup2(slave, 1)
                    os.dup2(err, 2)
                    os.chdir(cwd)
                    os.execve(argv[0], argv, env)
                os.setpgid(child, child)
                os.tcsetpgrp(slave, child)
                os.close(slave)
                os.write(go_write, b"g")
                os.write(pid_write, b"%d\n" % child)
                _, status = os.waitpid(child, 0)
                code = os.waitstatus_to_exitcode(status)
                os._exit(code if code >= 0 else 128 - code)
            except BaseException:
                os._exit(127)
        os.close(slave)
        os.close(pid_write)
        os.close(go_read)
        os.close(go_write)
        self.master = master
        self.leader = leader
        with os.fdopen(pid_read, "rb") as f:
            self.pid = int(f.readline() or b"0")
        self.code = None

    def modes(self):
        import termios

        return termios.tcgetattr(self.master)

    def pump(self, seconds):
        """Reads what the program writes for up to seconds; False at its end."""
        import select

        ready, _, _ = select.select([self.master], [], [], seconds)
        if not ready:
            return True
        try:
            chunk = os.read(self.master, 1 << 20)
        except OSError:
            chunk = b""
        if not chunk:
            return False
        start = max(0, len(self.output) - 64)
        self.output += chunk
        if self.responder is not None:
            answer = self.responder(bytes(self.output[start:]))
            if answer:
                os.write(self.master, answer)
        return True

    def read_until(self, predicate, seconds):
        deadline = time.monotonic() + seconds
        while not predicate():
            if time.monotonic() > deadline:
                return False
            if not self.pump(0.05):
                return predicate()
        return True

    def type(self, data):
        os.write(self.master, data)

    def state(self):
        """The job's state letter from /proc (R, S, T, ...)."""
        try:
            with open("/proc/%d/stat" % self.pid) as f:
                return f.read().rsplit(")", 1)[1].split()[0]
        except OSError:
            return "gone"

    def finish(self, seconds=30):
        """Reads to the end; the exit code (128 + signal for a signal)."""
        deadline = time.monotonic() + seconds
        while self.pump(0.1):
            if time.monotonic() > deadline:
                os.kill(self.pid, 9)
                fail("the program did not end")
        _, status = os.waitpid(self.leader, 0)
        os.close(self.master)
        self.code = os.waitstatus_to_exitcode(status)
        return self.code

    def stderr(self):
        with open(self.err_path, "rb") as f:
            return f.read()

#!/usr/bin/python3
"""The whole session as the user meets it, side by side with dialog and
whiptail: every program runs as a whole process tree in the same
pseudo-terminal harness (80 x 25, TERM=xterm-256color, UTF-8), in one run.

The menu is the same two-level job everywhere: 20 items of 10 entries, every
entry running the host's `true` (this project's menu also has its 30
function keys); dialog and whiptail run it as a shell loop of two
`--menu` calls (items, then the item's entries) that runs the entry and
shows the items again with the chosen one highlighted.

Figures (medians of several runs):
  start       start of the process -> the first screen settled (the last
              byte before the output rests)
  down        one DOWN key -> the last byte of the answer; and its bytes
  cycle       RETURN on an entry running `true` -> the items menu back and
              settled
  idle        at the menu with the clock running: CPU of the process tree
              and bytes per second written to the terminal, in the terminal
              and in the window (under Xvfb when there is no display);
              against `tty-clock -s` (a full-screen seconds clock); by
              process, the CPU, the wake-ups a second (context switches of
              all its threads) and the CPU as the scheduler's run time
              counts it (exact; the CPU figures above are the kernel's
              samples at its 100 Hz tick, the target's measure)
  rss         peak resident memory of the terminal session's whole process
              tree (sampled while it starts, takes a key and runs a cycle)
  headless    a scripted headless session (start the menu, wait until it
              is idle, quit): wall time against CPU time; and (with strace)
              the system calls of the whole session and the menu's up to
              its first screen; and the same session with 3000 other files
              in the menu's work directory
  batch       a 1000-line batch file beside 5000 other files against the
              same file alone; 10,000 batch lines against sh running
              10,000 such lines; and (with strace) the system calls of one
              batch line

Usage: bench/side_by_side.py [BUILD-DIR] [--runs N] [--quick]
(default: build, 7 runs; --quick: 3 runs and shorter idle spans). Installs
dialog, whiptail and tty-clock (Debian packages) when they are missing.
Prints one table with the targets; exits 1 when a target is missed, 2 when
something could not run.
"""
import os
import pty
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import fcntl
import threading
import time

COLS, ROWS = 80, 25
QUIET = 0.15       # the output has settled after this long without a byte
KEY_QUIET = 0.08   # the answer to a key has ended (longer than a terminal tick
                   # of 66 ms, shorter than the second between two clock updates)
TIMEOUT = 20.0     # longest wait for any screen

HERE = os.path.dirname(os.path.abspath(__file__))
SRC = os.path.dirname(HERE)


def die(msg):
    print("side_by_side: " + msg, file=sys.stderr)
    sys.exit(2)


def median(xs):
    xs = sorted(xs)
    if not xs:
        return float("nan")
    n = len(xs)
    return xs[n // 2] if n % 2 else (xs[n // 2 - 1] + xs[n // 2]) / 2


def p90(xs):
    xs = sorted(xs)
    return xs[min(len(xs) - 1, int(round(0.9 * (len(xs) - 1))))] if xs else float("nan")


def ensure_packages():
    need = [p for p, exe in (("dialog", "dialog"), ("whiptail", "whiptail"), ("tty-clock", "tty-clock"))
            if not shutil.which(exe)]
    if not need:
        return
    sudo = [] if os.geteuid() == 0 else ["sudo"]
    print("installing " + " ".join(need), file=sys.stderr)
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    if subprocess.call(sudo + ["apt-get", "install", "-y", "-qq"] + need, env=env,
                       stdout=subprocess.DEVNULL) != 0:
        subprocess.call(sudo + ["apt-get", "update", "-qq"], env=env)
        if subprocess.call(sudo + ["apt-get", "install", "-y", "-qq"] + need, env=env,
                           stdout=subprocess.DEVNULL) != 0:
            die("cannot install " + " ".join(need))


# ---- process trees ---------------------------------------------------------------------
TCK = os.sysconf("SC_CLK_TCK")
PAGE = os.sysconf("SC_PAGE_SIZE")


def proc_table():
    """pid -> (ppid, cpu ticks, rss bytes) of every process."""
    t = {}
    for d in os.listdir("/proc"):
        if not d.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % d) as f:
                s = f.read()
        except OSError:
            continue
        rest = s[s.rfind(")") + 2:].split()
        t[int(d)] = (int(rest[1]), int(rest[11]) + int(rest[12]), int(rest[21]) * PAGE)
    return t


def tree(root, table):
    keep = {root}
    changed = True
    while changed:
        changed = False
        for pid, (ppid, _, _) in table.items():
            if pid not in keep and ppid in keep:
                keep.add(pid)
                changed = True
    return [p for p in keep if p in table]


def tree_ticks(root):
    t = proc_table()
    return sum(t[p][1] for p in tree(root, t))


def comm_of(pid):
    """The process's program name (None when it has gone)."""
    try:
        with open("/proc/%d/comm" % pid) as f:
            return f.read().strip()
    except OSError:
        return None


def tree_ticks_by_name(root):
    """CPU ticks of the tree's processes, summed by program name."""
    t = proc_table()
    by = {}
    for p in tree(root, t):
        name = comm_of(p)
        if name is not None:
            by[name] = by.get(name, 0) + t[p][1]
    return by


def tree_wakes_by_name(root):
    """Context switches of the tree's threads (each one a wake-up after a
    sleep, or a preemption) and their run time in ns as the scheduler counts
    it (exact, where the CPU ticks are samples), summed by program name."""
    t = proc_table()
    by = {}
    for p in tree(root, t):
        name = comm_of(p)
        if name is None:
            continue
        try:
            n = ns = 0
            for tid in os.listdir("/proc/%d/task" % p):
                with open("/proc/%d/task/%s/status" % (p, tid)) as f:
                    n += sum(int(l.split()[1]) for l in f if "ctxt_switches:" in l)
                with open("/proc/%d/task/%s/schedstat" % (p, tid)) as f:
                    ns += int(f.read().split()[0])
        except (OSError, ValueError, IndexError):
            continue
        w, r = by.get(name, (0, 0))
        by[name] = (w + n, r + ns)
    return by


def split_rate(w0, w1, seconds):
    """Wake-ups per second and exact CPU percent by program between two
    tree_wakes_by_name."""
    return {n: ((w1[n][0] - w0.get(n, (0, 0))[0]) / seconds,
                (w1[n][1] - w0.get(n, (0, 0))[1]) / 1e7 / seconds) for n in w1}


def split_pct(b0, b1, seconds):
    """Percent of one core by program between two tree_ticks_by_name."""
    return {n: (b1[n] - b0.get(n, 0)) * 100.0 / TCK / seconds for n in b1}


def tree_rss(root):
    t = proc_table()
    return sum(t[p][2] for p in tree(root, t))


class RssSampler:
    """The peak of the tree's summed resident memory, sampled every 2 ms."""

    def __init__(self, root):
        self.root, self.peak, self.stop = root, 0, False
        self.th = threading.Thread(target=self.run, daemon=True)
        self.th.start()

    def run(self):
        while not self.stop:
            try:
                self.peak = max(self.peak, tree_rss(self.root))
            except Exception:
                pass
            time.sleep(0.002)

    def end(self):
        self.stop = True
        self.th.join()
        return self.peak


# ---- the pseudo-terminal harness ------------------------------------------------------------
ESC_RE = re.compile(rb"\x1b(\[[0-9;?<>=]*[ -/]*[@-~]|\][^\x07\x1b]*(\x07|\x1b\\)|[()][0-9A-Za-z]|[=>78cDEHM])")


def visible(data):
    """The text of terminal output without its control sequences."""
    return ESC_RE.sub(b"", data).decode("utf-8", "replace")


class Pty:
    def __init__(self, argv, env=None, cwd=None):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            try:
                if cwd:
                    os.chdir(cwd)
                os.execvpe(argv[0], argv, env or os.environ)
            finally:
                os._exit(127)
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLS, 0, 0))
        self.t0 = time.monotonic()
        self.out = bytearray()
        self.last = self.t0       # time of the last byte
        self.app_cursor = False   # the program asked for application cursor keys

    def read_some(self, timeout):
        r, _, _ = select.select([self.fd], [], [], max(0.0, timeout))
        if not r:
            return False
        try:
            b = os.read(self.fd, 65536)
        except OSError:
            b = b""
        if not b:
            raise EOFError
        self.last = time.monotonic()
        self.out += b
        if b"\x1b[?1h" in b:
            self.app_cursor = True
        if b"\x1b[?1l" in b:
            self.app_cursor = False
        return True

    def settle(self, marker=None, since=0, quiet=QUIET, timeout=TIMEOUT):
        """Reads until the output since offset `since` holds marker (a text
        of the screen) and then rests for `quiet` seconds; returns the time
        of the last byte."""
        start = time.monotonic()
        end = start + timeout
        seen = marker is None
        while True:
            now = time.monotonic()
            if now > end:
                raise TimeoutError("no settled screen%s" % ("" if seen else " with " + repr(marker)))
            if not seen:
                self.read_some(min(0.05, end - now))
                seen = marker in visible(bytes(self.out[since:]))
                continue
            ref = max(self.last, start)   # quiet since the last byte or since we began
            if not self.read_some(min(quiet - (now - ref), end - now)):
                if time.monotonic() - max(self.last, start) >= quiet:
                    return self.last

    def drain(self, quiet=QUIET):
        try:
            self.settle(None, quiet=quiet)
        except TimeoutError:
            pass

    def key(self, name):
        seq = {"DOWN": b"\x1bOB" if self.app_cursor else b"\x1b[B",
               "UP": b"\x1bOA" if self.app_cursor else b"\x1b[A", "RETURN": b"\r", "ESC": b"\x1b"}[name]
        mark = len(self.out)
        t = time.monotonic()
        os.write(self.fd, seq)
        return t, mark

    def close(self):
        for sig in (signal.SIGTERM, signal.SIGKILL):
            try:
                os.killpg(self.pid, sig)
            except OSError:
                pass
            for _ in range(50):
                try:
                    if os.waitpid(self.pid, os.WNOHANG)[0] == self.pid:
                        os.close(self.fd)
                        return
                except ChildProcessError:
                    os.close(self.fd)
                    return
                try:
                    self.read_some(0.01)
                except EOFError:
                    pass
        os.close(self.fd)


# ---- the menus --------------------------------------------------------------------------------
def fw_sjis(text):
    """Shift-JIS full-width letters, digits and blanks."""
    out = b""
    for ch in text:
        c = ord(ch)
        if 48 <= c <= 57:
            out += bytes([0x82, 0x4F + c - 48])
        elif 65 <= c <= 90:
            out += bytes([0x82, 0x60 + c - 65])
        else:
            out += b"\x81\x40"
    return out


def fw_utf8(text):
    """The same text as the terminal shows it (full-width forms)."""
    return "".join(chr(0xFF10 + ord(c) - 48) if c.isdigit() else chr(0xFF21 + ord(c) - 65) if c.isupper()
                   else "\u3000" for c in text)


def dos_file(path, lines):
    with open(path, "wb") as f:
        for l in lines:
            f.write((l if isinstance(l, bytes) else l.encode()) + b"\r\n")


def make_menu_drive(root, dos_dir):
    """Drive C: with the menu in C:\\MENU: 20 items of 10 entries, all 30
    function keys, the demo's calendar, settings and cursor."""
    menu = os.path.join(root, "MENU")
    os.makedirs(menu)
    os.makedirs(os.path.join(root, "TMP"))
    dos_file(os.path.join(root, "MENU.BAT"), ["@echo off", "PELMO.EXE"])
    dos_file(os.path.join(menu, "PELMO.cfg"),
             ["bat_file:C:\\MENU.BAT", "menu_dat:C:\\MENU\\MENU.DAT", "func_dat:C:\\MENU\\FKEY.DAT",
              "cale_dat:C:\\MENU\\CALE.DAT", "menu_mem:C:\\MENU\\MENU.MEM", "1menu_no:10",
              "shutter_:SHUTTER", "30exedat:C:\\MENU\\30EXE.DAT"])
    m = []
    for i in range(1, 21):
        m.append(b"TITLE CN " + fw_sjis(" ITEM %02d OF THE MENU" % i))
        for e in range(1, 11):
            m.append(b"SUBMENU WT " + fw_sjis(" ENTRY %02d OF ITEM %02d" % (e, i)))
            m.append(b"true")
    m += [b"TITLE WT end", b"SUBMENU WT end"]
    dos_file(os.path.join(menu, "MENU.DAT"), m)
    f = []
    for k in range(1, 31):
        f += ["FUNC%02d KEY%02d" % (k, k), "true"]
    f.append("FUNC31 end")
    dos_file(os.path.join(menu, "FKEY.DAT"), f)
    for n in ("CALE.DAT", "QK.def", "PELMO.def", "mouse.dat", "30EXE.DAT"):
        shutil.copy(os.path.join(SRC, "demo", "MENU", n), os.path.join(menu, n))
    os.symlink(os.path.join(dos_dir, "PELMO.EXE"), os.path.join(menu, "PELMO.EXE"))


def session_argv(pc98, display, drive, *more):
    """The launcher's command line for the menu drive."""
    return [pc98, "--display", display, "--drive", "C=" + drive, "--env", "TMP=C:\\TMP",
            "--env", "PATH=C:\\MENU"] + list(more) + ["--", "MENU.BAT"]


def shell_loop(tool):
    """The two-level job as a shell loop of `tool --menu`."""
    items = " ".join("%02d 'ITEM %02d OF THE MENU'" % (i, i) for i in range(1, 21))
    entries = " ".join("%02d 'ENTRY %02d OF ITEM '\"$item\"" % (e, e) for e in range(1, 11))
    return """item=01
while :; do
  item=$(%(t)s --default-item "$item" --menu 'MENU' 25 80 20 %(items)s 2>&1 >/dev/tty) || exit 0
  entry=$(%(t)s --menu "ITEM $item" 25 80 10 %(entries)s 2>&1 >/dev/tty) || continue
  case "$entry" in *) true ;; esac
done
""" % {"t": tool, "items": items, "entries": entries}


class Subject:
    """One program under test: how to start it and what its screens show."""

    def __init__(self, name, argv, env, items_marker, entries_marker, cwd=None):
        self.name, self.argv, self.env, self.cwd = name, argv, env, cwd
        self.items_marker, self.entries_marker = items_marker, entries_marker

    def start(self):
        return Pty(self.argv, self.env, self.cwd)


def measure_subject(s, runs):
    r = {"start": [], "down": [], "down_bytes": [], "cycle": [], "rss": 0}
    # Start-up: a fresh process each run.
    for _ in range(runs):
        p = s.start()
        try:
            r["start"].append(p.settle(s.items_marker) - p.t0)
        finally:
            p.close()
    # One session for the keys, the cycle and the memory.
    p = s.start()
    sampler = RssSampler(p.pid)
    try:
        p.settle(s.items_marker)
        for i in range(runs * 2):
            t, mark = p.key("DOWN")
            last = p.settle(None, quiet=KEY_QUIET)
            if len(p.out) > mark:
                r["down"].append(last - t)
                r["down_bytes"].append(len(p.out) - mark)
            p.key("UP")                        # back to the first item
            p.settle(None)
        for i in range(runs):
            t, mark = p.key("RETURN")          # the item's entries
            p.settle(s.entries_marker, since=mark)
            t, mark = p.key("RETURN")          # the first entry: runs `true`
            r["cycle"].append(p.settle(s.items_marker, since=mark) - t)
        r["rss"] = sampler.end()
    finally:
        sampler.stop = True
        p.close()
    return r


def idle_in_pty(argv, env, marker, seconds, cwd=None):
    """CPU of the tree (percent of one core) and bytes per second, at rest."""
    p = Pty(argv, env, cwd)
    try:
        p.settle(marker, quiet=0.5)
        time.sleep(1.0)
        p.drain(0.01)
        n0, c0, b0, w0, t0 = (len(p.out), tree_ticks(p.pid), tree_ticks_by_name(p.pid),
                              tree_wakes_by_name(p.pid), time.monotonic())
        end = t0 + seconds
        while time.monotonic() < end:
            p.read_some(end - time.monotonic())
        c1, b1, w1, t1 = tree_ticks(p.pid), tree_ticks_by_name(p.pid), tree_wakes_by_name(p.pid), time.monotonic()
        return ((c1 - c0) * 100.0 / TCK / (t1 - t0), (len(p.out) - n0) / (t1 - t0),
                split_pct(b0, b1, t1 - t0), split_rate(w0, w1, t1 - t0))
    finally:
        p.close()


def idle_window(pc98, drive, seconds, env):
    """CPU of the window session's tree at rest (under Xvfb when there is no
    display)."""
    xvfb = None
    env = dict(env)
    if not env.get("DISPLAY"):
        if not shutil.which("Xvfb"):
            return None
        disp = ":%d" % (90 + os.getpid() % 100)
        xvfb = subprocess.Popen(["Xvfb", disp, "-screen", "0", "1400x900x24", "-nolisten", "tcp"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        env["DISPLAY"] = disp
        time.sleep(1.0)
    try:
        proc = subprocess.Popen(session_argv(pc98, "window", drive),
                                env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                start_new_session=True)
        try:
            time.sleep(4.0)
            if proc.poll() is not None:
                return None
            c0, b0, w0, t0 = (tree_ticks(proc.pid), tree_ticks_by_name(proc.pid), tree_wakes_by_name(proc.pid),
                              time.monotonic())
            time.sleep(seconds)
            c1, b1, w1, t1 = (tree_ticks(proc.pid), tree_ticks_by_name(proc.pid), tree_wakes_by_name(proc.pid),
                              time.monotonic())
            return (c1 - c0) * 100.0 / TCK / (t1 - t0), split_pct(b0, b1, t1 - t0), split_rate(w0, w1, t1 - t0)
        finally:
            os.killpg(proc.pid, signal.SIGTERM)
            proc.wait()
    finally:
        if xvfb:
            xvfb.terminate()
            xvfb.wait()


def timed_run(argv, env=None, cwd=None):
    """Wall and CPU seconds of a whole process tree run to its end."""
    t0 = time.monotonic()
    pid = os.fork()
    if pid == 0:
        try:
            if cwd:
                os.chdir(cwd)
            fd = os.open("/dev/null", os.O_RDWR)
            for i in (0, 1):
                os.dup2(fd, i)
            os.execvpe(argv[0], argv, env or os.environ)
        finally:
            os._exit(127)
    _, status, ru = os.wait4(pid, 0)
    wall = time.monotonic() - t0
    if os.waitstatus_to_exitcode(status) != 0:
        raise RuntimeError("%s ended with %d" % (" ".join(argv), os.waitstatus_to_exitcode(status)))
    return wall, ru.ru_utime + ru.ru_stime


def batch_figures(pc98, work, runs):
    def batch(dirname, lines, others):
        d = os.path.join(work, dirname)
        os.makedirs(d)
        for i in range(others):
            open(os.path.join(d, "F%05d.TXT" % i), "w").close()
        dos_file(os.path.join(d, "LINES.BAT"), ["@echo off"] + ["SET V=line %d" % i for i in range(lines)])
        return d

    def run(d, n=runs):
        return median([timed_run([pc98, "--display", "none", "--drive", "C=" + d, "--", "LINES.BAT"])[0]
                       for _ in range(n)])

    # Alone and beside taken in turns, so that a change of the load between
    # them does not pass for a cost of the other files.
    d_alone, d_beside = batch("alone", 1000, 0), batch("beside", 1000, 5000)
    pairs = [(run(d_alone, 1), run(d_beside, 1)) for _ in range(runs)]
    alone = median([a for a, _ in pairs])
    beside = median([b for _, b in pairs])
    empty = run(batch("empty", 0, 0))
    many = run(batch("many", 10000, 0), max(1, runs // 2))
    sh_file = os.path.join(work, "lines.sh")
    with open(sh_file, "w") as f:
        f.write("".join("V='line %d'\n" % i for i in range(10000)))
    sh_empty = os.path.join(work, "empty.sh")
    open(sh_empty, "w").close()
    sh = median([timed_run(["sh", sh_file])[0] for _ in range(runs)])
    sh0 = median([timed_run(["sh", sh_empty])[0] for _ in range(runs)])
    # System calls of the whole process tree per line (when strace is there):
    # the 10,000-line run less the empty one.
    calls = None
    if shutil.which("strace"):
        def count(d):
            out = os.path.join(work, "strace.txt")
            timed_run(["strace", "-f", "-c", "-o", out, pc98, "--display", "none", "--drive", "C=" + d,
                       "--", "LINES.BAT"])
            with open(out) as f:
                total = [l.split() for l in f if l.rstrip().endswith(" total")]
            return int(total[0][3]) if total else 0
        calls = (count(os.path.join(work, "many")) - count(os.path.join(work, "empty"))) / 10000.0
    return {"alone": alone, "beside": beside, "empty": empty, "many": many, "sh": sh, "sh0": sh0, "calls": calls}


def headless_figures(pc98, drive, work, runs):
    script = os.path.join(work, "quit.pcs")
    with open(script, "w") as f:
        f.write("wait idle\nkey ESC\nwait idle\nkey Y\nwait exit\n")
    # The same menu with 3000 other files in its work directory (C:\TMP,
    # where its start makes and renames its work files), taken in turns
    # with the plain one.
    crowded = os.path.join(work, "crowded")
    shutil.copytree(drive, crowded, symlinks=True)
    for i in range(3000):
        open(os.path.join(crowded, "TMP", "OLD%05d.TMP" % i), "w").close()
    walls, cpus, crowded_walls = [], [], []
    for _ in range(runs):
        w, c = timed_run(session_argv(pc98, "none", drive, "--script", script))
        walls.append(w)
        cpus.append(c)
        crowded_walls.append(timed_run(session_argv(pc98, "none", crowded, "--script", script))[0])
    # System calls of the whole process tree, and of the menu alone up to its
    # first screen (its calls before it first shows a frame), when strace is
    # there.
    calls = None
    if shutil.which("strace"):
        prefix = os.path.join(work, "head-strace")
        timed_run(["strace", "-ff", "-o", prefix] + session_argv(pc98, "none", drive, "--script", script))
        total, menu = 0, None
        for name in os.listdir(work):
            if not name.startswith("head-strace."):
                continue
            with open(os.path.join(work, name), errors="replace") as f:
                lines = [l for l in f if not l.startswith(("+++", "---"))]
            os.unlink(os.path.join(work, name))
            total += len(lines)
            if any("execve(" in l and "PELMO.EXE" in l for l in lines[:20]):
                # The first frame: the first wake of the front end after the
                # start-up's own (the machine attach) wakes.
                wakes = [i for i, l in enumerate(lines) if "FUTEX_WAKE" in l]
                first = next((i for i in wakes if i > 0 and i - 1 not in wakes and i > wakes[0] + 8), None)
                menu = first if first is not None else len(lines)
        calls = (total, menu)
    return median(walls), median(cpus), calls, median(crowded_walls)


def main():
    status = 0
    args = sys.argv[1:]
    runs = 7
    quick = "--quick" in args
    if quick:
        args.remove("--quick")
        runs = 3
    if "--runs" in args:
        i = args.index("--runs")
        runs = int(args[i + 1])
        del args[i:i + 2]
    build = os.path.abspath(args[0] if args else os.path.join(SRC, "build"))
    pc98 = os.path.join(build, "pc98")
    dos_dir = os.path.join(build, "dos")
    if not (os.access(pc98, os.X_OK) and os.access(os.path.join(dos_dir, "PELMO.EXE"), os.X_OK)):
        die("build first: %s and %s/PELMO.EXE are needed" % (pc98, dos_dir))
    ensure_packages()
    # CPU time is counted in scheduler ticks (10 ms): a span of 20 s reads
    # the idle figure to 0.05 % of a core, one of 6 s only to 0.17 %.
    idle_s = 3.0 if quick else 20.0

    work = tempfile.mkdtemp(prefix="pc98-side-")
    try:
        drive = os.path.join(work, "c")
        os.makedirs(drive)
        make_menu_drive(drive, dos_dir)
        env = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8", LC_ALL="C.UTF-8")
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        env["XDG_DATA_HOME"] = os.path.join(work, "data")
        loop = os.path.join(work, "loop-%s.sh")
        for tool in ("dialog", "whiptail"):
            with open(loop % tool, "w") as f:
                f.write(shell_loop(tool))
        ours = Subject("pc98", session_argv(pc98, "tty", drive), env,
                       fw_utf8("ITEM 10"), fw_utf8("ENTRY 10"))
        subjects = [ours] + [Subject(t, ["sh", loop % t], env, "ITEM 01 OF THE MENU", "ENTRY 05 OF ITEM")
                             for t in ("dialog", "whiptail")]
        print("load average: %s on %d cores; %d runs each" % (
            " ".join(open("/proc/loadavg").read().split()[:3]), os.cpu_count(), runs))
        res = {}
        for s in subjects:
            try:
                res[s.name] = measure_subject(s, runs)
            except (TimeoutError, EOFError) as e:
                die("%s: %s" % (s.name, e))

        idle = {
            "pc98": idle_in_pty(ours.argv, env, ours.items_marker, idle_s),
            "tty-clock": idle_in_pty(["tty-clock", "-s", "-c"], env, None, idle_s),
        }
        win, win_split, win_wakes = idle_window(pc98, drive, idle_s, env) or (None, None, None)
        head_wall, head_cpu, head_calls, head_crowded = headless_figures(pc98, drive, work, runs)
        bf = batch_figures(pc98, work, runs)

        if os.environ.get("SIDE_BY_SIDE_DEBUG"):
            print(res, idle, win, head_wall, head_cpu, bf, file=sys.stderr)
        ms = lambda x: "%.1f ms" % (x * 1000)
        mib = lambda x: "%.1f MiB" % (x / 1048576.0)
        pct = lambda x: "%.2f %%" % x
        d, w, o = res["dialog"], res["whiptail"], res["pc98"]
        rows = [("what", "this project", "dialog", "whiptail", "against", "target")]
        missed = []

        def judge(what, ok, target):
            if not ok:
                missed.append(what)
            return "%s %s" % (target, "ok" if ok else "OVER")

        def row(what, key, target, limit, fmt=ms):
            a, b, c = median(o[key]), median(d[key]), median(w[key])
            rows.append((what, fmt(a), fmt(b), fmt(c), "%.1fx dialog" % (a / b if b else float("inf")),
                         judge(what, a <= limit(b), target)))

        row("start -> first settled screen", "start", "<= 2x dialog", lambda b: 2 * b)
        spread = lambda xs: "%s; %s" % (ms(min(xs)), ms(p90(xs)))
        rows.append(("  (fastest; p90)", spread(o["start"]), spread(d["start"]), spread(w["start"]), "", ""))
        row("one DOWN: key -> last byte of the answer", "down", "<= dialog + 2 ms", lambda b: b + 0.002)
        rows.append(("  (p90)", ms(p90(o["down"])), ms(p90(d["down"])), ms(p90(w["down"])), "", ""))
        rows.append(("  bytes of that answer", "%.0f" % median(o["down_bytes"]), "%.0f" % median(d["down_bytes"]),
                     "%.0f" % median(w["down_bytes"]), "%.1fx dialog" % (median(o["down_bytes"]) /
                                                                       median(d["down_bytes"])), ""))
        row("RETURN on a `true` entry -> menu back, settled", "cycle", "<= 8x dialog", lambda b: 8 * b)
        rows.append(("  (fastest; p90)", spread(o["cycle"]), spread(d["cycle"]), spread(w["cycle"]), "", ""))
        rows.append(("peak RSS of the session's process tree", mib(o["rss"]), mib(d["rss"]), mib(w["rss"]),
                     "%.1fx dialog" % (o["rss"] / d["rss"]),
                     judge("peak RSS", o["rss"] <= 12 * 1048576, "<= 12 MiB")))
        rows.append(("idle at the menu, terminal: CPU", pct(idle["pc98"][0]), "", "",
                     "tty-clock -s %s" % pct(idle["tty-clock"][0]),
                     judge("idle CPU, terminal", idle["pc98"][0] <= 0.3, "<= 0.3 %")))
        ratio = idle["pc98"][1] / max(idle["tty-clock"][1], 1)
        rows.append(("idle at the menu, terminal: bytes/s", "%.0f" % idle["pc98"][1], "", "",
                     "tty-clock -s %.0f (%.1fx)" % (idle["tty-clock"][1], ratio),
                     judge("idle bytes/s", ratio <= 2, "<= 2x tty-clock")))
        rows.append(("idle at the menu, window: CPU", "n/a" if win is None else pct(win), "", "", "",
                     "" if win is None else judge("idle CPU, window", win <= 0.3, "<= 0.3 %")))
        by = lambda split: ", ".join("%s %.2f" % (n, c) for n, c in sorted(split.items(), key=lambda x: -x[1]))
        rows.append(("  by process: terminal", by(idle["pc98"][2]), "", "", "", ""))
        if win_split is not None:
            rows.append(("  by process: window", by(win_split), "", "", "", ""))
        per_s = lambda split, k, f: ", ".join(("%s " + f) % (n, c[k])
                                             for n, c in sorted(split.items(), key=lambda x: -x[1][k]))
        total = lambda split, k: sum(c[k] for c in split.values())
        rows.append(("  wake-ups/s by process: terminal", per_s(idle["pc98"][3], 0, "%.1f"), "", "",
                     "tty-clock -s %.1f" % total(idle["tty-clock"][3], 0), ""))
        rows.append(("  exact CPU % by process: terminal", "%.3f: %s" % (total(idle["pc98"][3], 1),
                                                                       per_s(idle["pc98"][3], 1, "%.3f")),
                     "", "", "tty-clock -s %.3f" % total(idle["tty-clock"][3], 1), ""))
        if win_wakes is not None:
            rows.append(("  wake-ups/s by process: window", per_s(win_wakes, 0, "%.1f"), "", "", "", ""))
            rows.append(("  exact CPU % by process: window", "%.3f: %s" % (total(win_wakes, 1),
                                                                         per_s(win_wakes, 1, "%.3f")),
                         "", "", "", ""))
        rows.append(("headless scripted start and quit: wall / CPU", "%s / %s" % (ms(head_wall), ms(head_cpu)),
                     "", "", "%.1fx its CPU" % (head_wall / head_cpu),
                     judge("headless wall", head_wall <= 2 * head_cpu, "<= 2x")))
        rows.append(("  the same beside 3000 files in C:\\TMP", ms(head_crowded), "", "", "%.2fx" % (
            head_crowded / head_wall), ""))
        if head_calls is not None:
            rows.append(("  system calls: the session; the menu to its first screen",
                         "%d; %s" % (head_calls[0], head_calls[1] if head_calls[1] is not None else "?"),
                         "", "", "", ""))
        rows.append(("1000 batch lines beside 5000 files / alone", "%s / %s" % (ms(bf["beside"]), ms(bf["alone"])),
                     "", "", "%.2fx alone" % (bf["beside"] / bf["alone"]),
                     judge("batch beside files", bf["beside"] <= 1.3 * bf["alone"], "<= 1.3x")))
        net = bf["many"] - bf["empty"]
        shnet = bf["sh"] - bf["sh0"]
        rows.append(("10,000 batch lines: whole run; less an empty one", "%s; %s" % (ms(bf["many"]), ms(net)),
                     "", "", "sh %s; %s (%.1fx; %.1fx)" % (ms(bf["sh"]), ms(shnet), bf["many"] / bf["sh"],
                                                          net / max(shnet, 1e-4)),
                     judge("10,000 batch lines", bf["many"] <= 5 * bf["sh"], "<= 5x sh")))
        if bf["calls"] is not None:
            rows.append(("  system calls per batch line", "%.1f" % bf["calls"], "", "", "", ""))
        widths = [max(len(r[i]) for r in rows) for i in range(len(rows[0]))]
        for i, r in enumerate(rows):
            print("| " + " | ".join(c.ljust(widths[k]) for k, c in enumerate(r)) + " |")
            if i == 0:
                print("|" + "|".join("-" * (wd + 2) for wd in widths) + "|")
        if missed:
            print("targets missed: " + ", ".join(missed))
            status = 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return status


if __name__ == "__main__":
    sys.exit(main())

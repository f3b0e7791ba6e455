# The demo menu in the terminal front end on a terminal in EUC-JP (a
# ja_JP.EUC-JP locale made for the test): the Japanese goes out in EUC-JP
# (the calendar's line and the labels drawn on the graphics), none of it in
# UTF-8, and at the widths the locale gives (two columns for kanji and
# kana): the terminal's screen, rebuilt from the bytes, has each Japanese
# character of the text layer in the cells where a headless session of the
# same drive has it. ESC and yes end the session. Skipped where the locale
# cannot be made.
. "$(dirname "$0")/lib.sh"
command -v localedef > /dev/null 2>&1 || { echo "no localedef here"; exit 77; }
command -v python3 > /dev/null 2>&1 || { echo "no python3 here"; exit 77; }
mkdir -p "$WORK/loc"
localedef -i ja_JP -f EUC-JP "$WORK/loc/ja_JP.EUC-JP" > "$WORK/localedef.log" 2>&1 ||
    { cat "$WORK/localedef.log"; echo "no ja_JP.EUC-JP locale can be made here"; exit 77; }
[ "$(LOCPATH="$WORK/loc" LC_ALL=ja_JP.EUC-JP locale charmap 2>/dev/null)" = EUC-JP ] ||
    { echo "the ja_JP.EUC-JP locale made does not load"; exit 77; }

# The demo drive, and the text layer of its main screen as a headless
# session shows it (UTF-8, 80 cells a row).
printf 'wait idle\nscreen %s\nkey ESC\nwait idle\nkey Y\nwait exit\n' "$WORK/ref.txt" > "$WORK/s0"
"$PC98" demo --display none --script "$WORK/s0" || fail "the headless demo session ended with $?"

# The terminal session on a pseudo-terminal of 80 x 25, in the EUC-JP locale;
# the bytes it writes are kept.
cat > "$WORK/drive_pty.py" <<'EOF'
import os, pty, select, struct, sys, time, fcntl, termios
out_path, argv = sys.argv[1], sys.argv[2:]
pid, fd = pty.fork()
if pid == 0:
    os.execv(argv[0], argv)
fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
data = b""
def read_for(seconds, until=None):
    global data
    end = time.time() + seconds
    while time.time() < end:
        if until is not None and until in data:
            return True
        r, _, _ = select.select([fd], [], [], 0.05)
        if r:
            try:
                chunk = os.read(fd, 65536)
            except OSError:
                return False
            if not chunk:
                return False
            data += chunk
    return until is None
# the main screen: the calendar's line (今日も良い一日を in EUC-JP), then
# the labels of the first pass that finds no key
ok = read_for(30, b"\xba\xa3\xc6\xfc\xa4\xe2\xce\xc9\xa4\xa4\xb0\xec\xc6\xfc\xa4\xf2")
read_for(1.5)
main = len(data)  # the main screen: what the check rebuilds
os.write(fd, b"\x1b")
read_for(1.0)
os.write(fd, b"Y")
read_for(5, b"\x1b[?1049l")
_, status = os.waitpid(pid, 0)
open(out_path, "wb").write(data[:main])
if not ok:
    sys.exit(1)
if status != 0:
    print("the session ended with status %d" % status, file=sys.stderr)
    sys.exit(2)
EOF
LOCPATH="$WORK/loc" LANG=ja_JP.EUC-JP LC_ALL= LC_CTYPE= TERM=xterm-256color COLORTERM=truecolor \
  python3 "$WORK/drive_pty.py" "$WORK/out.bin" "$PC98" demo --display tty ||
    fail "the terminal never showed the calendar's line in EUC-JP, or the session did not end well"

# The screen the bytes make on an 80 x 25 terminal in EUC-JP: a character
# of two bytes (or SS3 and two) takes two cells, one of SS2 and one (a
# half-width kana) and ASCII one; cursor positioning, the clear, and
# everything else are taken as a terminal takes them (or left aside).
cat > "$WORK/check.py" <<'EOF'
import re, sys, unicodedata
data = open(sys.argv[1], "rb").read()
ref = open(sys.argv[2], encoding="utf-8").read().split("\n")
rows, cols = 25, 80
screen = [[" "] * cols for _ in range(rows)]
r = c = 0
i = 0
fails = []
def put(ch, w):
    global c
    if r < rows and c + w <= cols:
        screen[r][c] = ch
        if w == 2:
            screen[r][c + 1] = ""
    c += w
while i < len(data):
    b = data[i]
    if b == 0x1b:
        m = re.compile(rb"\x1b\[([0-9;?<>=]*)([ -/]*)([@-~])").match(data, i)
        if m:
            p, fin = m.group(1).decode(), m.group(3)
            if fin == b"H" and not p.startswith("?"):
                a = (p.split(";") + ["", ""])[:2]
                r, c = int(a[0] or 1) - 1, int(a[1] or 1) - 1
            elif fin == b"G":
                c = int(p or 1) - 1
            elif fin == b"J" and p == "2":
                screen = [[" "] * cols for _ in range(rows)]
            i = m.end()
            continue
        m = re.compile(rb"\x1b[_P\]].*?(\x1b\\|\x07)", re.S).match(data, i)
        i = m.end() if m else i + 2
        continue
    if b < 0x20:
        if b == 0x0d: c = 0
        elif b == 0x0a: r += 1
        i += 1
        continue
    if b < 0x80:
        put(chr(b), 1); i += 1
        continue
    n = 3 if b == 0x8f else 2
    seq = data[i:i + n]
    try:
        ch = seq.decode("euc_jp")
    except UnicodeDecodeError:
        fails.append("bytes that are not EUC-JP at %d: %r" % (i, seq))
        i += 1
        continue
    put(ch, 1 if b == 0x8e else 2)
    i += n
# Japanese in UTF-8 would be bytes E3-E9 followed by two of 80-BF: such a
# run that is no EUC-JP is a fault (EUC-JP pairs are A1-FE).
if re.search(rb"[\xe3-\xe9][\x80-\xa0][\x80-\xbf]", data):
    fails.append("UTF-8 in the output")
def japanese(ch):
    return ch and (0x3040 <= ord(ch) <= 0x30ff or 0x4e00 <= ord(ch) <= 0x9fff or 0xff01 <= ord(ch) <= 0xff5e)
# each Japanese character of the text layer, at its cell
seen = 0
for y, line in enumerate(ref[:rows]):
    x = 0
    for ch in line:
        w = 2 if unicodedata.east_asian_width(ch) in "WF" else 1
        if japanese(ch):
            seen += 1
            if screen[y][x] != ch:
                fails.append("row %d col %d: %r where the text layer has %r" % (y + 1, x + 1, screen[y][x], ch))
        x += w
if seen < 8:
    fails.append("the headless screen has only %d Japanese characters" % seen)
text = "\n".join("".join(row) for row in screen)
for want in ("今日も良い一日を", "ファイルとディスク", "カレンダーと時計"):
    if want not in text:
        fails.append("the screen has no %s" % want)
print(text)
for f in fails:
    print("FAIL:", f, file=sys.stderr)
sys.exit(1 if fails else 0)
EOF
python3 "$WORK/check.py" "$WORK/out.bin" "$WORK/ref.txt" > "$WORK/screen.txt" ||
    { cat "$WORK/screen.txt" >&2; fail "the EUC-JP terminal's screen is not the machine's"; }
echo ok

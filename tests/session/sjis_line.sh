# A Shift-JIS character whose second byte is 7Ch ("|"), as in ポ (83h 7Ch),
# is one character to every scan of a command line: a redirection's file
# name keeps it whole, and nothing after it reaches the host shell as a pipe.
. "$(dirname "$0")/lib.sh"
# ポ is 83h 7Ch; ソ is 83h 5Ch.
printf '@echo off\r\ndate > \203\174touch INJ.TXT\r\nnotaprogram \203\174touch INJ2.TXT\r\nECHO x\203\174y > OUT.TXT\r\n' > "$WORK/c/SJIS.BAT"
# DATE takes INJ.TXT for a date ("Invalid date") and asks for one: RETURN
# keeps the date.
cat > "$WORK/script" <<EOS
wait idle
key RETURN
wait exit
EOS
run --script "$WORK/script" -- SJIS.BAT || fail "session ended with $?"
[ ! -e "$WORK/c/INJ.TXT" ] || fail "a redirection's name was cut at the 7Ch byte: touch ran on the host"
[ ! -e "$WORK/c/INJ2.TXT" ] || fail "a 7Ch second byte reached the host shell as a pipe"
[ "$(cat "$WORK/c/OUT.TXT")" = "$(printf 'x\203\174y\r')" ] || fail "OUT.TXT: $(od -c "$WORK/c/OUT.TXT")"
echo ok

# Host programs in a scripted session run on a terminal emulated on the text
# screen, with the machine's keys as their input: a menu entry's program
# asks for a line, the script types it, the program writes it to a file and
# the menu comes back; STOP ends a program that would run on; a full-screen
# program's screen shows on the text screen.
. "$(dirname "$0")/lib.sh"
DOS=$(dirname "$PC98")/dos
mkdir -p "$WORK/c/MENU" "$WORK/c/TMP"
menu_drive "$WORK/c" 2
dosfile "$WORK/c/MENU/MENU.DAT" \
  "TITLE CN ask" \
  "SUBMENU WT ask a name" \
  "sh ask.sh" \
  "SUBMENU WT cat" \
  "cat" \
  "TITLE CN end" \
  "SUBMENU WT end"
dosfile "$WORK/c/MENU/FKEY.DAT" "FUNC"
dosfile "$WORK/c/MENU/30EXE.DAT" ""
printf 'printf "your name? "\nread name\necho "$name" > answer.txt\n' > "$WORK/c/ask.sh"
cat > "$WORK/script" <<'EOF'
wait idle
expect page 1/1
key RETURN
wait idle
key RETURN
wait idle
expect your name?
expect STOP (the Pause key): end the program
type Hanako
key RETURN
wait idle
expect page 1/1
expect-not your name?
key RETURN
wait idle
key DOWN RETURN
wait idle
expect STOP (the Pause key)
key STOP
wait idle
expect page 1/1
key ESC
wait idle
key Y
wait exit
expect-exit 0
EOF
"$PC98" --display none --drive C="$WORK/c" --env 'TMP=C:\TMP' --env 'PATH=C:\MENU' --script "$WORK/script" -- MENU.BAT || fail "the session ended with $?"
[ "$(cat "$WORK/c/answer.txt")" = "Hanako" ] || fail "the program wrote '$(cat "$WORK/c/answer.txt" 2>/dev/null)'"

# A full-screen program: its cursor addressing and colours on the text screen.
printf 'printf "\\033[2J\\033[5;10H\\033[31mred here\\033[0m"\nread x\n' > "$WORK/c/full.sh"
cat > "$WORK/script2" <<'EOF'
wait idle
screen full.txt
attrs full.attrs
key RETURN
wait exit
EOF
(cd "$WORK" && run --script "$WORK/script2" -- sh full.sh) || fail "full.sh ended with $?"
[ "$(sed -n 5p "$WORK/full.txt" | cut -c10-17)" = "red here" ] || fail "row 5: $(sed -n 5p "$WORK/full.txt")"
# red (colour 2) in bits 5-7, shown: 41h
[ "$(sed -n 5p "$WORK/full.attrs" | cut -c28-29)" = "41" ] || fail "attributes of row 5: $(sed -n 5p "$WORK/full.attrs")"

# The DOS environment reaches a program on the emulated terminal.
printf 'echo "greeting=$GREETING"\nread x\n' > "$WORK/c/env.sh"
dosfile "$WORK/c/ENV.BAT" "@echo off" "SET GREETING=hello" "sh env.sh"
printf 'wait idle\nexpect greeting=hello\nkey RETURN\nwait exit\n' > "$WORK/script3"
(cd "$WORK" && run --script "$WORK/script3" -- ENV.BAT) || fail "ENV.BAT ended with $?"
echo ok

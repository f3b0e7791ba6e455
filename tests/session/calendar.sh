# The calendar of the main screen and its keys: a month whose 1st is a
# Saturday (colours checked in the attribute dump), the memo table's paging,
# D browsing another month and the date put back, P printing, X and Y at the
# year's ends, X refused on the 31st, the date and time dialog.
. "$(dirname "$0")/lib.sh"
DOS=$(dirname "$PC98")/dos
mkdir -p "$WORK/c/MENU" "$WORK/c/TMP"
menu_drive "$WORK/c" 1
dosfile "$WORK/c/MENU/MENU.DAT" "TITLE CN one" "SUBMENU WT first" "ECHO first" "TITLE CN end" "SUBMENU WT end"
dosfile "$WORK/c/MENU/FKEY.DAT" "FUNC01 ONE" "ECHO F1" "FUNC"
dosfile "$WORK/c/MENU/30EXE.DAT" ""
# August 2026: today the 11th with a starred memo and a name; 18 dated lines.
set --
for d in 01 02 03 04 05 06 07 08 09 10 12 13 14 15 16; do set -- "$@" "2026/08/$d&memo$d"; done
set -- "$@" "2026/08/11!climb the hill" "2026/08/11\$mountain" "2026/08/31&last day"
set -- "$@" "2026/09/11&september" "; calendar memos"
dosfile "$WORK/c/MENU/CALE.DAT" "$@"

session() {  # session CLOCK: the menu from MENU.BAT with the simulated clock at CLOCK
    run --env 'PATH=C:\MENU;T:\' --env 'TMP=C:\TMP' --clock "sim=$1" --script "$WORK/script" -- MENU.BAT
}
attr() {  # attr COLUMN ROW: the attribute byte of a cell in $WORK/attrs
    awk -v c="$1" -v r="$2" 'NR == r { print $c }' "$WORK/attrs"
}

cat > "$WORK/script" <<EOF
wait idle
expect 2026/ 8/11(Tue)
attrs $WORK/attrs
expect mountain
expect climb the hill
# the memo table: 18 lines, two steps down, the third refused
key L
wait idle
expect  1 memo01
key DOWN
wait idle
expect-not  1 memo01
expect  2 memo02
key DOWN
wait idle
expect  3 memo03
key DOWN
wait idle
expect  3 memo03
key ESC
wait idle
expect-not memo03
key ESC
wait idle
key Y
wait exit
EOF
session 2026-08-11T12:00:00 || fail "calendar session"
# Sunday column red, Saturday cyan, today (Tuesday the 11th, "$" after "!")
# magenta blinking in reverse, the 12th with a green star, the name field in
# magenta, the starred memo in green on the bottom line.
[ "$(attr 7 9)" = 41 ] || fail "Sunday 2nd not red: $(attr 7 9)"
[ "$(attr 32 8)" = A1 ] || fail "Saturday 1st not cyan: $(attr 32 8)"
[ "$(attr 15 10)" = 67 ] || fail "today not blinking reverse magenta: $(attr 15 10)"
[ "$(attr 16 10)" = 67 ] || fail "today's second digit: $(attr 16 10)"
[ "$(attr 7 13)" = 41 ] || fail "the 30th (Sunday, sixth row) not red: $(attr 7 13)"
[ "$(attr 17 10)" = 81 ] || fail "no green star after the 11th: $(attr 17 10)"
[ "$(attr 15 13)" = 61 ] || fail "name field not magenta: $(attr 15 13)"
[ "$(attr 7 15)" = 81 ] || fail "starred memo not green: $(attr 7 15)"

# D browses September and the date comes back when the table closes; P prints.
cat > "$WORK/script" <<'EOF'
wait idle
key L
wait idle
key D
wait idle
key DOWN
wait idle
type 9
key RETURN
wait idle
expect 2026/ 9/11(Fri)
expect 11 september
key SPACE
wait idle
expect 2026/ 8/11(Tue)
key L
wait idle
key P
wait idle
expect 2026/ 8/11(Tue)
key ESC
wait idle
key Y
wait exit
EOF
session 2026-08-11T12:00:00 || fail "D and P"

# Y in January, X in December, X refused on the 31st.
printf 'wait idle\nkey Y\nwait idle\nexpect 2026/12/15(Tue)\nkey ESC\nwait idle\nkey Y\nwait exit\n' > "$WORK/script"
session 2027-01-15T09:00:00 || fail "Y in January"
printf 'wait idle\nkey X\nwait idle\nexpect 2027/ 1/15(Fri)\nkey ESC\nwait idle\nkey Y\nwait exit\n' > "$WORK/script"
session 2026-12-15T09:00:00 || fail "X in December"
printf 'wait idle\nkey X\nwait idle\nexpect 2026/ 8/31(Mon)\nkey ESC\nwait idle\nkey Y\nwait exit\n' > "$WORK/script"
session 2026-08-31T09:00:00 || fail "X on the 31st"

# R: RETURN keeps the date; the month typed as 12; ESC in a field puts the
# old value back; T: hour 25 is refused.
cat > "$WORK/script" <<'EOF'
wait idle
key R
wait idle
key RETURN
wait idle
expect 2026/ 8/11(Tue)
key R
wait idle
key DOWN
wait idle
type 12
key RETURN
wait idle
expect 2026/12/11(Fri)
key R
wait idle
key DOWN
wait idle
type 5
key ESC
wait idle
key RETURN
wait idle
expect 2026/12/11(Fri)
key T
wait idle
type 25
key RETURN
wait idle
expect (Fri)12:0
key ESC
wait idle
key Y
wait exit
EOF
session 2026-08-11T12:00:00 || fail "R and T"
echo ok

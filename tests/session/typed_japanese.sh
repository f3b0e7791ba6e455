# Japanese typed at the DOS prompt (an input method's characters, as the
# script's `type` hands them over) names the user's own files: TYPE shows a
# file the host named in UTF-8, COPY makes one the host sees by its UTF-8
# name.
. "$(dirname "$0")/lib.sh"
printf 'dear diary\r\n' > "$WORK/c/日記.txt"
cat > "$WORK/script" <<'EOS'
wait idle
type type 日記.txt
key RETURN
wait idle
expect dear diary
type copy 日記.txt 写し～.txt
key RETURN
wait idle
type exit
key RETURN
wait exit
EOS
run --script "$WORK/script" || fail "session ended with $?"
[ "$(cat "$WORK/c/写し～.TXT" 2>/dev/null)" = "$(printf 'dear diary\r')" ] ||
    fail "COPY did not make 写し～.TXT: $(ls "$WORK/c")"
echo ok

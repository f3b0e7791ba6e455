# attempts.sh N SCRIPT: runs a front-end test up to N times and passes when one
# run passes. The terminal and window tests depend on a real X server or tmux
# and the host's timing; a run that fails for timing alone is tried again,
# one that fails every time fails the test.
n=$1; shift
i=1
while :; do
    sh "$@" && exit 0
    [ "$i" -ge "$n" ] && exit 1
    echo "attempt $i failed; trying again" >&2
    i=$((i + 1))
done

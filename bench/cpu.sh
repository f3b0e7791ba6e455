# Shared by the bench scripts: the CPU a session costs, from /proc.
TCK=$(getconf CLK_TCK)

# tree_ticks PID: CPU ticks (user + system) of a process and all its descendants.
tree_ticks() {
    cat /proc/[0-9]*/stat 2>/dev/null | awk -v root="$1" '
        {
            pid = $1; line = $0
            sub(/^[0-9]+ \(.*\) /, "", line)   # the name may hold blanks
            split(line, f, " ")
            ppid[pid] = f[2]; ticks[pid] = f[12] + f[13]
        }
        END {
            n = 0; keep[root] = 1
            do { changed = 0
                 for (p in ppid) if (!(p in keep) && (ppid[p] in keep)) { keep[p] = 1; changed = 1 }
            } while (changed)
            for (p in keep) n += ticks[p]
            print n
        }'
}

# cpu_over PID: percent of one core the process tree used over $SECONDS_MEASURED seconds.
cpu_over() {
    t0=$(tree_ticks "$1")
    sleep "$SECONDS_MEASURED"
    t1=$(tree_ticks "$1")
    awk -v a="$t0" -v b="$t1" -v hz="$TCK" -v s="$SECONDS_MEASURED" 'BEGIN { printf "%.2f", (b - a) * 100 / (hz * s) }'
}

# What the benchmark scripts share; sourced, not run.

# Stops the script with a message in its own name.
die() {
    echo "$(basename "$0"): $*" >&2
    exit 2
}

now() { date +%s.%N; }

# Median of the numbers given, with three decimals; nothing for none.
median() {
    printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END {
        if (NR) printf "%.3f", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# A folder for one run's files, removed when the script ends: sets $work.
make_work_folder() {
    work=$(mktemp -d) || die "cannot make a temporary folder"
    trap 'rm -rf "$work"' EXIT
}

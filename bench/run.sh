#!/bin/sh
# Runs every benchmark of a build and prints one table: figure, value,
# same-run baseline, ratio value/baseline, goal.
#
#   bench/run.sh [BUILD_DIR]        (default build/test; builds the benchmarks first)
#
# Each benchmark prints its figures as lines of the form
#   figure: NAME; value: V UNIT; baseline: B UNIT (WHAT); ratio: R; goal: ratio <= G
# (baseline, ratio and goal optional; without a ratio it is value/baseline; a
# benchmark gives one when it pairs neighbouring runs, steadier under load). Benchmarks that print figures their own way are
# read by the small converters below; any other "LABEL: NUMBER UNIT" line is
# kept as a figure without baseline. Each benchmark's whole output goes to
# BUILD_DIR/bench-logs/NAME.log.
set -eu

build=${1:-build/test}
cmake --build "$build" >/dev/null
logs=$build/bench-logs
mkdir -p "$logs"

# startup: "startup first frame, bare SDL2 window (baseline): V ms" then
# "startup first frame, trivane: V ms"; the same for "rss after first frame".
startup_figures() {
    awk -F': ' '
        /ratio/ { next }
        /\(baseline\)/ { split($1, k, ","); v = $2; sub(/ \(.*/, "", v); base[k[1]] = v; next }
        NF == 2 { split($1, k, ","); if (k[1] in base) {
            goal = k[1] ~ /^rss/ ? 1.3 : 1.2
            printf "figure: %s; value: %s; baseline: %s (bare SDL2 window); goal: ratio <= %s\n",
                   k[1], $2, base[k[1]], goal
        } }'
}

# dirlist: "dirlist 1k baseline getdents64+sort, both listings: V us" and
# "dirlist 1k QDir::entryList, both listings: V us"; heap lines alike.
dirlist_figures() {
    awk -F': ' '
        / baseline / { n = split($1, w, " "); key = w[1] " " w[2]
                       what = $1; sub(/^[^ ]+ [^ ]+ baseline /, "", what)
                       if (what ~ /heap/) { kind = what; sub(/ per entry/, "", kind) } else kind = "time"
                       base[key " " kind] = $2; next }
        /QDir/ && !/ratio/ { n = split($1, w, " "); key = w[1] " " w[2]
                       what = $1; sub(/^[^ ]+ [^ ]+ QDir[^ ]* /, "", what)
                       kind = $1 ~ /heap/ ? what : "time"; sub(/ per entry/, "", kind)
                       if ((key " " kind) in base)
                           printf "figure: %s %s; value: %s; baseline: %s (getdents64 + sort)\n",
                                  key, kind == "time" ? "listing time" : kind, $2, base[key " " kind] }'
}

# graphics: "baseline_fill_us_per_frame: V" and "busy_screen_us_per_frame: V".
graphics_figures() {
    awk -F': ' '
        /^baseline_fill_us_per_frame/ { base = $2 }
        /^busy_screen_us_per_frame/ { value = $2 }
        END { if (value != "" && base != "")
            printf "figure: graphics busy screen frame; value: %s us; baseline: %s us (plain fill)\n",
                   value, base }'
}

# browser: "setDir N entries, getdents64 + sort baseline: V ms" and
# "setDir N entries, FileBrowser::setDir: V ms"; other lines without baseline.
# Goals: setDir within 1.5x the baseline, at most 120 heap bytes per row.
browser_figures() {
    awk -F': ' '
        /ratio/ { next }
        $1 ~ /baseline/ { split($1, k, ","); base[k[1]] = $2; what[k[1]] = k[2]; next }
        NF == 2 && $2 ~ /^[0-9.]+/ { split($1, k, ",")
            if (k[1] in base && $1 ~ /setDir:?$|FileBrowser/) {
                w = what[k[1]]; sub(/^ /, "", w); sub(/ baseline$/, "", w)
                printf "figure: browser %s; value: %s; baseline: %s (%s); goal: ratio <= 1.5\n", $1, $2, base[k[1]], w
            } else if ($1 ~ /heap held per row/) printf "figure: browser %s; value: %s; goal: <= 120 bytes\n", $1, $2
            else printf "figure: browser %s; value: %s\n", $1, $2 }'
}

# config: "KIND SIZE KiB: V ms  peak RSS V KiB  read"; no baseline.
config_figures() {
    awk -F': ' '
        NF == 2 { rest = $2; sub(/^ +/, "", rest); split(rest, v, / +/); label = $1; gsub(/ +/, " ", label)
                  printf "figure: config %s read time; value: %s %s\n", label, v[1], v[2]
                  printf "figure: config %s peak RSS; value: %s %s\n", label, v[5], v[6] }'
}

# Everything else: "figure:" lines as they are, "LABEL: NUMBER UNIT" kept
# without a baseline.
plain_figures() {
    awk -v bench="$1" -F': ' '
        /^figure: / { print; next }
        NF == 2 && $2 ~ /^[0-9.]+( [A-Za-z%]+)?$/ && $1 !~ /ratio/ {
            printf "figure: %s %s; value: %s\n", bench, $1, $2 }'
}

all=$logs/figures.txt
: >"$all"
for dir in "$build"/bench/*/; do
    name=$(basename "$dir")
    program=$dir${name}_bench
    [ -x "$program" ] || continue
    echo "running $name ..." >&2
    if ! (cd "$dir" && "./${name}_bench") >"$logs/$name.log" 2>&1; then
        echo "$name: failed (see $logs/$name.log)" >&2
    fi
    case $name in
        startup | dirlist | graphics | browser | config) "${name}_figures" ;;
        *) plain_figures "$name" ;;
    esac <"$logs/$name.log" >>"$all"
done

# The table.
awk '
    function num(s) { return s + 0 }
    BEGIN { printf "| figure | value | baseline | ratio | goal |\n|---|---|---|---|---|\n" }
    /^figure: / {
        sub(/^figure: /, "")
        n = split($0, part, "; ")
        name = part[1]; given = ""; value = "-"; base = "-"; goal = "-"; ratio = "-"
        for (i = 2; i <= n; ++i) {
            if (part[i] ~ /^value: /) { value = part[i]; sub(/^value: /, "", value) }
            if (part[i] ~ /^baseline: /) { base = part[i]; sub(/^baseline: /, "", base) }
            if (part[i] ~ /^ratio: /) { given = part[i]; sub(/^ratio: /, "", given) }
            if (part[i] ~ /^goal: /) { goal = part[i]; sub(/^goal: ratio /, "", goal); sub(/^goal: /, "", goal) }
        }
        if (value == "failed") { printf "| %s | failed | | | %s |\n", name, goal; next }
        if (base != "-" && num(base) > 0) {
            r = given != "" ? num(given) : num(value) / num(base); ratio = sprintf("%.3f", r)
            if (goal ~ /^<= /) { g = goal; sub(/^<= /, "", g); ratio = ratio (r <= num(g) ? " (met)" : " (not met)") }
        }
        printf "| %s | %s | %s | %s | %s |\n", name, value, base, ratio, goal
    }' "$all"

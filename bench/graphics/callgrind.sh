#!/usr/bin/env bash
# Instruction counts per frame under callgrind (independent of machine load):
# the busy-screen repaint and, as the baseline, a plain fill of the frame.
#
#   bench/graphics/callgrind.sh PATH/TO/graphics_bench [FRAMES]
set -euo pipefail
bench=${1:?usage: $0 PATH/TO/graphics_bench [FRAMES]}
frames=${2:-20}
command -v valgrind >/dev/null || { echo "valgrind is not installed"; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# Total instructions for a run of N frames; the difference between two runs
# removes start-up and cache warming.
count() {
    valgrind --tool=callgrind --callgrind-out-file="$out/cg.out" "$bench" --only "$1" --frames "$2" \
        >/dev/null 2>"$out/log"
    grep -E '^(summary|totals):' "$out/cg.out" | head -n 1 | awk '{print $2}'
}
for what in fill busy; do
    one=$(count "$what" 1)
    many=$(count "$what" $((frames + 1)))
    per=$(((many - one) / frames))
    echo "${what}_instructions_per_frame: $per"
    eval "${what}_per=$per"
done
awk -v b="$busy_per" -v f="$fill_per" 'BEGIN { printf "busy_over_fill_instruction_ratio: %.1f\n", b / f }'

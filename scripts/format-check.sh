#!/usr/bin/env bash
# Checks that every C++ file in the repository is formatted as .clang-format
# says. With --fix, formats them in place instead.
#
#   scripts/format-check.sh          # lists the files that differ; fails if any
#   scripts/format-check.sh --fix    # rewrites them
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h' 2>/dev/null || find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)
if [[ "${1:-}" == "--fix" ]]; then
    clang-format -i "${files[@]}"
    exit 0
fi
bad=()
for f in "${files[@]}"; do
    clang-format "$f" | cmp -s - "$f" || bad+=("$f")
done
if ((${#bad[@]})); then
    echo "Not formatted (run scripts/format-check.sh --fix):"
    printf '  %s\n' "${bad[@]}"
    exit 1
fi
echo "format: ${#files[@]} files as .clang-format says"

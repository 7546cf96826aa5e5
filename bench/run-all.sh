#!/usr/bin/env bash
# Runs every benchmark script in this folder, one after the other, and ends with a table of
# their figures: each line a script prints with a goal "(goal ...)" or marked "(figure)".
# A script's full output stays visible above the table.
#
#   bench/run-all.sh [BUILD_DIR]
# BUILD_DIR (default: build-bench next to this folder's parent, configured Release) goes to
# the scripts that take one (those whose usage line names BUILD_DIR). Scripts that install
# into the system flatpak installation or use the local test runtime need root.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
build=$(build_dir "${1:-}")
# Pieces used by the benchmarks, not benchmarks themselves.
helpers=" run-all.sh twocommands.sh lib.sh "

logs=$(mktemp -d "${TMPDIR:-/tmp}/bench-all.XXXXXX")
trap 'rm -rf "$logs"' EXIT
failed=()
for script in "$here"/*.sh; do
    name=$(basename "$script")
    case "$helpers" in *" $name "*) continue ;; esac
    args=()
    grep -q '^#.*\[BUILD_DIR\]' "$script" && args=("$build")
    echo "==== $name ===="
    start=$SECONDS
    bash "$script" "${args[@]}" 2>&1 | tee "$logs/$name.log"
    rc=${PIPESTATUS[0]}
    echo "==== $name: exit $rc, $((SECONDS - start)) s ===="
    [ "$rc" -eq 0 ] || failed+=("$name")
done

echo
echo "| benchmark | figure |"
echo "|---|---|"
for log in "$logs"/*.log; do
    name=$(basename "$log" .log)
    grep -E '\(goal|\(figure\)' "$log" | sed -E 's/[[:space:]]+/ /g; s/\|/\\|/g' |
        while IFS= read -r line; do echo "| ${name%.sh} | $line |"; done
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "run-all.sh: these benchmarks FAILED: ${failed[*]}" >&2
    exit 1
fi

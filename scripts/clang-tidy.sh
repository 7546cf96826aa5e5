#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy on Crateforge's own sources (libraries,
# wizard, tests, fuzz harnesses; never the moc/uic/rcc output in the build directory),
# using the compile_commands.json of a build directory. The directory must have been built
# (scripts/bootstrap.sh does it): the sources include uic headers made by the build.
#
#   scripts/clang-tidy.sh [BUILD_DIR] [FILE...]
#
# BUILD_DIR defaults to build/. With FILEs only those are checked. Exits non-zero when any
# file has a finding; the findings are printed once, grouped by file.
set -uo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
shift || true
build=$(cd "$build" 2>/dev/null && pwd) || {
    echo "clang-tidy.sh: no build directory at ${1:-$top/build}; run scripts/bootstrap.sh first" >&2
    exit 2
}
db=$build/compile_commands.json
if [ ! -f "$db" ]; then
    echo "clang-tidy.sh: $db is missing; configure the build directory with CMake first" >&2
    exit 2
fi
tidy=$(command -v clang-tidy-14 || command -v clang-tidy) || {
    echo "clang-tidy.sh: clang-tidy is not installed (apt-get install clang-tidy)" >&2
    exit 2
}

# The folders holding the project's own code; generated files live in the build directory.
own='(app|builder|desktopfiles|icons|installer|launchers|manifest|utils|tests|fuzz|bench)'
header_filter="^$top/$own/"

if [ $# -gt 0 ]; then
    files=("$@")
else
    # Every translation unit of the database that lies in one of the project's folders.
    mapfile -t files < <(python3 - "$db" "$top" "$own" <<'PY'
import json, re, sys
db, top, own = sys.argv[1], sys.argv[2], sys.argv[3]
pattern = re.compile("^" + re.escape(top) + "/" + own + "/")
seen = set()
for entry in json.load(open(db)):
    path = entry["file"]
    if pattern.match(path) and path not in seen:
        seen.add(path)
        print(path)
PY
)
fi
if [ ${#files[@]} -eq 0 ]; then
    echo "clang-tidy.sh: no source files found in $db" >&2
    exit 2
fi

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
echo "clang-tidy.sh: checking ${#files[@]} files with $("$tidy" --version | sed -n 's/.*LLVM version \([0-9.]*\).*/\1/p')"
start=$SECONDS
i=0
for f in "${files[@]}"; do
    i=$((i + 1))
    printf '%s\0%s\0' "$f" "$out/$i.log"
done | xargs -0 -n2 -P"$(nproc)" sh -c \
    '"$0" -p "$1" --quiet --header-filter="$2" "$3" >"$4" 2>&1 || echo "$3" >>"$4.failed"' \
    "$tidy" "$build" "$header_filter"

failed=0
for log in "$out"/*.log; do
    if [ -e "$log.failed" ]; then
        failed=$((failed + 1))
        echo "---- $(cat "$log.failed")"
        # Drop clang-tidy's per-file statistics, keep the findings.
        grep -v -E '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$|^Suppressed [0-9]+ warnings|^Use -header-filter|^Error while processing' "$log"
    fi
done
echo "clang-tidy.sh: ${#files[@]} files checked in $((SECONDS - start)) s, $failed with findings"
[ "$failed" -eq 0 ]

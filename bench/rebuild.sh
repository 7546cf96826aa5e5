#!/usr/bin/env bash
# Rebuilds that reuse the compiler's work, on a generated qmake Widgets project of 40
# translation units, against the local test runtime, every build through the headless build
# (crateforge build crateforge.json --build-path DIR):
#   rebuild / first build   a fresh build path, then the same path again after one source file
#                           changed (flatpak-builder --ccache finds the cache)   [goal <= 0.35]
#   second build / by hand  a build after a one-file change through the settings file, against
#                           the same two tool commands run by a shell script on the manifest
#                           the build wrote, in the same build path            [goal <= 1.02]
# Each round makes a fresh build path, then PAIRS pairs of second builds, each after its own
# one-file change; the pairs alternate which road runs first (one build is a few seconds and
# flatpak-builder's own time drifts from build to build, so single pairs swing by 20 %).
# Prints each round and pair and the median ratios.
#
#   bench/rebuild.sh [BUILD_DIR] [ROUNDS] [PAIRS]
# Needs root (the test runtime in the system installation: scripts/make-test-runtime.sh).
set -euo pipefail

. "$(dirname "$0")/lib.sh"
build=$(build_dir "${1:-}")
rounds=${2:-3}
pairs=${3:-4}
runtime=org.example.Platform sdk=org.example.Sdk version=5.15
appid=com.example.panels units=40

build_targets "$build" crateforge
crateforge=$build/app/crateforge
need_test_runtime rebuild.sh "$runtime//$version"

work=$(mktemp -d "${TMPDIR:-/tmp}/rebuildbench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The project: units - 1 widget classes, each in its own source file that includes the whole
# QtWidgets module as many projects do, and main.cpp; in a git repository, as the wizard wants.
proj=$work/panels
mkdir -p "$proj"
{
    echo 'QT += core gui widgets'
    echo 'TEMPLATE = app'
    echo 'TARGET = panels'
    printf 'SOURCES += main.cpp'
    for ((i = 1; i < units; i++)); do printf ' panel%d.cpp' "$i"; done
    echo
    printf 'HEADERS +='
    for ((i = 1; i < units; i++)); do printf ' panel%d.h' "$i"; done
    echo
} >"$proj/panels.pro"
for ((i = 1; i < units; i++)); do
    cat >"$proj/panel$i.h" <<EOH
#pragma once
#include <QWidget>
class Panel$i : public QWidget {
public:
    explicit Panel$i(QWidget *parent = nullptr);
    int score() const;
};
EOH
    cat >"$proj/panel$i.cpp" <<EOC
#include "panel$i.h"
#include <QtWidgets>
#include <algorithm>
#include <map>
#include <vector>

Panel$i::Panel$i(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QFormLayout(this);
    auto *name = new QLineEdit(QStringLiteral("panel $i"), this);
    auto *count = new QSpinBox(this);
    count->setRange(0, $i * 10);
    auto *choice = new QComboBox(this);
    choice->addItems({ QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three") });
    layout->addRow(QStringLiteral("Name"), name);
    layout->addRow(QStringLiteral("Count"), count);
    layout->addRow(QStringLiteral("Choice"), choice);
    connect(count, QOverload<int>::of(&QSpinBox::valueChanged), name,
        [name](int value) { name->setText(QString::number(value)); });
}

int Panel$i::score() const
{
    std::map<QString, std::vector<int>> table;
    for (int k = 0; k < $i + 5; ++k)
        table[QString::number(k % 7)].push_back(k * $i);
    int total = 0;
    for (const auto &entry : table)
        total += std::accumulate(entry.second.begin(), entry.second.end(), 0);
    return total;
}
EOC
done
{
    echo '#include <QApplication>'
    echo '#include <QTabWidget>'
    echo '#include <cstdio>'
    for ((i = 1; i < units; i++)); do echo "#include \"panel$i.h\""; done
    echo 'int main(int argc, char **argv)'
    echo '{'
    echo '    QApplication app(argc, argv);'
    echo '    QTabWidget tabs;'
    echo '    int total = 0;'
    for ((i = 1; i < units; i++)); do
        echo "    auto *p$i = new Panel$i; total += p$i->score(); tabs.addTab(p$i, QStringLiteral(\"$i\"));"
    done
    echo '    if (app.arguments().contains(QStringLiteral("--score"))) {'
    echo '        std::printf("%d\n", total);'
    echo '        return 0;'
    echo '    }'
    echo '    tabs.show();'
    echo '    return app.exec();'
    echo '}'
} >"$proj/main.cpp"
git -C "$proj" init -q -b main
git -C "$proj" add .
git -C "$proj" -c user.name=bench -c user.email=bench@example.invalid commit -q -m panels

# One change of one source file, committed (flatpak-builder builds what the branch holds).
changes=0
change_one_source() {
    changes=$((changes + 1))
    echo "int panelChange$changes() { return $changes; }" >>"$proj/panel7.cpp"
    git -C "$proj" -c user.name=bench -c user.email=bench@example.invalid commit -q -am "change $changes"
}

# The settings file, as the wizard keeps it in a build path next to the project (so the
# project lies outside the file's tree: the headless build is told to allow that).
kept=$work/kept
mkdir -p "$kept"
cat >"$kept/crateforge.json" <<EOJ
{
    "format": "crateforge-settings",
    "version": 1,
    "projectFile": "../panels/panels.pro",
    "sourceDir": "../panels",
    "buildPath": ".",
    "packageFile": "panels",
    "appId": "$appid",
    "command": "panels",
    "runtime": "$runtime",
    "runtimeVersion": "$version",
    "sdk": "$sdk",
    "permissions": ["ShareIpc", "SocketX11", "DeviceDri", "FilesystemWritable", "FilesystemHome"],
    "moduleName": "panels",
    "sources": [{ "type": "git", "location": "file:../panels", "version": "main" }],
    "buildExecutable": false
}
EOJ

# headless DIR: one build through the settings file into DIR; leaves the wall time in t.
headless() {
    local t0=$EPOCHREALTIME
    "$crateforge" build "$kept/crateforge.json" --build-path "$1" --allow-outside >"$1.out" 2>&1 || {
        echo "rebuild.sh: the headless build failed:" >&2; tail -20 "$1/build_log.txt" >&2; exit 1; }
    t=$(calc "$EPOCHREALTIME - $t0")
}
# by_hand DIR: the same two commands on the manifest the headless build wrote into DIR.
by_hand() {
    local t0=$EPOCHREALTIME
    (cd "$1" && /usr/bin/flatpak-builder --force-clean --ccache --repo "$1/repo" "$1/build" "$1/manifest.json" &&
        /usr/bin/flatpak build-bundle "$1/repo" "$1/panels" "$appid") >"$1.hand.out" 2>&1 || {
        echo "rebuild.sh: the commands by hand failed:" >&2; tail -20 "$1.hand.out" >&2; exit 1; }
    t=$(calc "$EPOCHREALTIME - $t0")
}

rebuild_ratios=() second_ratios=()
printf '%-5s %12s %12s %8s %14s %12s %8s\n' round 'first build' rebuild ratio 'second build' 'by hand' ratio
for ((i = 1; i <= rounds; i++)); do
    dir=$work/b$i
    headless "$dir"; first=$t
    change_one_source
    headless "$dir"; again=$t
    r1=$(calc "$again / $first")
    rebuild_ratios+=("$r1")
    printf '%-5s %10.2f s %10.2f s %8.3f\n' "$i" "$first" "$again" "$r1"
    # Second builds after a one-file change each: through the settings file, and by hand.
    for ((p = 1; p <= pairs; p++)); do
        if (((i + p) % 2)); then
            change_one_source; headless "$dir"; second=$t
            change_one_source; by_hand "$dir"; hand=$t
        else
            change_one_source; by_hand "$dir"; hand=$t
            change_one_source; headless "$dir"; second=$t
        fi
        r2=$(calc "$second / $hand")
        second_ratios+=("$r2")
        printf '%-5s %12s %12s %8s %12.2f s %10.2f s %8.3f\n' "$i.$p" '' '' '' "$second" "$hand" "$r2"
    done
    rm -rf "$dir"
done
printf 'load average at the end: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
printf 'rebuild after a one-file change: median ratio rebuild / first build: %.3f (goal <= 0.35)\n' "$(median "${rebuild_ratios[@]}")"
printf 'second build: median ratio settings file / two commands by hand: %.3f (goal <= 1.02)\n' "$(median "${second_ratios[@]}")"

#!/bin/sh
# Times the extraction of a deterministic ~350 MB archive under Wine against Debian's
# Info-ZIP unzip on the same archive and disk, and against inflating every member
# without writing; prints the ratios and the peak memory beyond the idle footprint.
# Then times the same extraction staged and committed as an install, against plain.
# Usage: tools/bench.sh BUILD_DIR [RUNS]
set -eu
build=$(realpath "$1")
runs=${2:-5}
here=$(dirname "$(realpath "$0")")
work="$build/bench"
archive="$work/bench.zip"
bench_exe="$build/tests/payload/extract_bench.exe"
rollback_exe="$build/tests/payload/rollback_bench.exe"
for exe in "$bench_exe" "$rollback_exe"; do
    [ -f "$exe" ] || { echo "$(basename "$exe") not built in $build" >&2; exit 1; }
done

mkdir -p "$work"
[ -f "$archive" ] || python3 "$here/make_bench_archive.py" "$archive"

# The same prefix and server set-up as the tests, in a prefix of the bench's own.
. "$here/wine_session.sh"
prefix_name=bench/wine-prefix wine_session_start

winpath() { printf 'Z:%s' "$(printf '%s' "$1" | tr / '\\')"; }

now() { date +%s.%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

: >"$work/unzip.times"; : >"$work/ours.times"; : >"$work/inflate.times"; : >"$work/memory"
for run in $(seq "$runs"); do
    rm -rf "$work/out-unzip" "$work/out-ours"
    sync
    start=$(now); unzip -o -q "$archive" -d "$work/out-unzip"; end=$(now)
    echo "$end - $start" | bc >>"$work/unzip.times"
    sync
    wine "$bench_exe" extract "$(winpath "$archive")" "$(winpath "$work/out-ours")" | tr -d '\r' >"$work/ours.out"
    grep '^result 1$' "$work/ours.out" >/dev/null || { cat "$work/ours.out"; echo "extraction failed" >&2; exit 1; }
    awk '/^seconds/ { print $2 }' "$work/ours.out" >>"$work/ours.times"
    awk '/^peak_working_set_delta_kib|^peak_pagefile_delta_kib/ { print $2 }' "$work/ours.out" >>"$work/memory"
    wine "$bench_exe" inflate "$(winpath "$archive")" | tr -d '\r' | awk '/^seconds/ { print $2 }' >>"$work/inflate.times"
done
diff -r "$work/out-unzip" "$work/out-ours" >/dev/null || { echo "our output differs from unzip's" >&2; exit 1; }
rm -rf "$work/out-unzip" "$work/out-ours"

unzip_s=$(median <"$work/unzip.times")
ours_s=$(median <"$work/ours.times")
inflate_s=$(median <"$work/inflate.times")
best() { sort -n | head -1; }
# The machine's speed drifts within seconds, so each run's own ratios are kept too.
paste "$work/ours.times" "$work/unzip.times" "$work/inflate.times" |
    awk '{ printf "%.6f %.6f\n", $1 / $2, $1 / $3 }' >"$work/ratios"
run_unzip=$(awk '{ print $1 }' "$work/ratios" | median)
run_inflate=$(awk '{ print $2 }' "$work/ratios" | median)
peak_kib=$(sort -n "$work/memory" | tail -1)
unpacked=$(unzip -l "$archive" | tail -1 | awk '{ print $1 }')
echo "archive: $(stat -c %s "$archive") bytes, $unpacked unpacked; $runs runs"
printf '                      median   best\n'
printf 'unzip -o -q:          %6.2f s %6.2f s\n' "$unzip_s" "$(best <"$work/unzip.times")"
printf 'ExtractArchive path:  %6.2f s %6.2f s\n' "$ours_s" "$(best <"$work/ours.times")"
printf 'inflate only:         %6.2f s %6.2f s\n' "$inflate_s" "$(best <"$work/inflate.times")"
printf 'ours / unzip:         %6.3f (median of the runs\047 own ratios %.3f, best %.3f; target <= 0.85)\n' \
    "$(echo "$ours_s / $unzip_s" | bc -l)" "$run_unzip" \
    "$(echo "$(best <"$work/ours.times") / $(best <"$work/unzip.times")" | bc -l)"
printf 'ours / inflate only:  %6.3f (median of the runs\047 own ratios %.3f, best %.3f; target <= 1.10)\n' \
    "$(echo "$ours_s / $inflate_s" | bc -l)" "$run_inflate" \
    "$(echo "$(best <"$work/ours.times") / $(best <"$work/inflate.times")" | bc -l)"
printf 'inflate / unzip:      %6.3f\n' "$(echo "$inflate_s / $unzip_s" | bc -l)"
printf 'peak memory beyond idle: %s KiB (target <= 16384)\n' "$peak_kib"

# What staging and rollback add to a successful install: plain and staged runs alternate.
echo
echo "install transaction on the same archive (plain and staged extraction, alternately):"
mkdir -p "$work/rollback"
wine "$rollback_exe" "$(winpath "$archive")" "$(winpath "$work/rollback")" "$runs" | tr -d '\r' |
    grep -E '^(median|staged)'
echo "install transaction over a folder that already holds every file, which no install made:"
wine "$rollback_exe" "$(winpath "$archive")" "$(winpath "$work/rollback")" "$runs" over | tr -d '\r' |
    grep -E '^(median|staged)' | sed 's/ (target <= 1.05)//'
echo "install transaction over an install of the same archive (a second install; plain: extracted over it):"
wine "$rollback_exe" "$(winpath "$archive")" "$(winpath "$work/rollback")" "$runs" second | tr -d '\r' |
    grep -E '^(median|staged)' | sed 's/ (target <= 1.05)//'

# --- Start-up: the installer to a visible, painted start window, against an empty Win32
# window program started the same way (tests/startup/startup_bench.cpp says how).
echo
startup_bench="$build/tests/startup/startup_bench.exe"
for exe in "$startup_bench" "$build/tests/startup/empty_window.exe" "$build/app/tovela_chs_setup.exe"; do
    [ -f "$exe" ] || { echo "$(basename "$exe") not built in $build" >&2; exit 1; }
done
startup="$work/startup"
rm -rf "$startup" && mkdir -p "$startup/installer" "$startup/empty"
cp "$build/app/tovela_chs_setup.exe" "$build/demo/database.bin" "$startup/installer/"
cp "$build/tests/startup/empty_window.exe" "$startup/empty/"
startup_runs=$((runs * 5))
echo "start-up to the start window, against an empty window program ($startup_runs runs each, alternately):"
wine "$startup_bench" "$(winpath "$startup/installer/tovela_chs_setup.exe")" "$(winpath "$startup/empty/empty_window.exe")" \
    "$startup_runs" >"$startup/times"
tr -d '\r' <"$startup/times"

# --- What the player waits for: the install through the real dialog (progress bar, staging,
# commit, launcher), from the Yes on the terms to the completion box less the fixed wait,
# against the bare extraction and unzip in the same runs; on the benchmark archive, and
# on one of 2,030 small members, where the cost per member shows. On the benchmark
# archive also against its floor: only the largest member inflated, every file created
# and written in member order. And on an archive of one member: what every install
# costs once (the boxes, the buttons, the journal, the launcher), which the many-member
# archive's figures less these leave out to give the cost of each member.
dialog_exe="$build/tests/installer/dialog_bench.exe"
[ -f "$dialog_exe" ] || { echo "dialog_bench.exe not built in $build" >&2; exit 1; }
many="$work/many.zip"
[ -f "$many" ] || python3 "$here/make_bench_archive.py" --many "$many"
[ -f "$work/one.zip" ] || python3 "$here/make_bench_archive.py" --one "$work/one.zip"
seconds_of() { tr -d '\r' | awk '/^seconds/ { print $2 }'; }
ratio_line() {  # LABEL FILE_A FILE_B [TARGET]: the medians' ratio, then each run's own
    paste "$2" "$3" | awk '{ printf "%.3f\n", $1 / $2 }' >"$work/ratio.runs"
    target=""
    [ -n "${4:-}" ] && target="; target <= $4"
    printf '%-40s %6.3f (runs: %s; median of the runs %.3f%s)\n' "$1" \
        "$(echo "$(median <"$2") / $(median <"$3")" | bc -l)" "$(tr '\n' ' ' <"$work/ratio.runs" | sed 's/ $//')" \
        "$(median <"$work/ratio.runs")" "$target"
}
for name in bench many one; do
    zip="$work/$name.zip"
    # The small archives take a second or two a run, and a difference of a few
    # hundredths between two such times is within one run's noise: three times the runs.
    name_runs=$runs
    [ "$name" = bench ] || name_runs=$((runs * 3))
    for kind in unzip bare dialog floor memory shortcut_memory; do : >"$work/$name.$kind"; done
    # Run 0 is not counted: the first run of an archive finds the disk's caches and
    # Wine's cold, and would count that against whichever kind ran first.
    for run in $(seq 0 "$name_runs"); do
        rm -rf "$work/out-unzip" "$work/out-ours" "$work/game"
        sync
        start=$(now); unzip -o -q "$zip" -d "$work/out-unzip"; end=$(now)
        echo "$end - $start" | bc >>"$work/$name.unzip"
        rm -rf "$work/out-unzip"; sync
        wine "$bench_exe" extract "$(winpath "$zip")" "$(winpath "$work/out-ours")" | tr -d '\r' >"$work/ours.out"
        grep '^result 1$' "$work/ours.out" >/dev/null || { cat "$work/ours.out"; echo "extraction failed" >&2; exit 1; }
        seconds_of <"$work/ours.out" >>"$work/$name.bare"
        rm -rf "$work/out-ours"; sync
        wine "$dialog_exe" "$(winpath "$zip")" "$(winpath "$work/game")" | tr -d '\r' >"$work/dialog.out" ||
            { cat "$work/dialog.out"; echo "the install through the dialog failed" >&2; exit 1; }
        seconds_of <"$work/dialog.out" >>"$work/$name.dialog"
        awk '/^peak_working_set_delta_kib|^peak_pagefile_delta_kib/ { print $2 }' "$work/dialog.out" >>"$work/$name.memory"
        awk '/^with_shortcut_/ { print $2 }' "$work/dialog.out" >>"$work/$name.shortcut_memory"
        if [ "$name" = bench ]; then
            rm -rf "$work/game"; sync
            wine "$bench_exe" floor "$(winpath "$zip")" "$(winpath "$work/out-ours")" | seconds_of >>"$work/$name.floor"
            rm -rf "$work/out-ours"; sync
        fi
    done
    rm -rf "$work/game"
    for kind in unzip bare dialog floor; do
        if [ -s "$work/$name.$kind" ]; then sed -i 1d "$work/$name.$kind"; fi
    done
    members=$(unzip -l "$zip" | tail -1 | awk '{ print $2 }')
    echo
    echo "install through the dialog, $name.zip ($members members; $name_runs runs):"
    printf '                                         median   best\n'
    for kind in unzip bare dialog floor; do
        [ -s "$work/$name.$kind" ] || continue
        case $kind in
            unzip) label='unzip -o -q:' ;; bare) label='bare extraction:' ;;
            dialog) label='install through the dialog:' ;; floor) label='floor (largest inflated, all written):' ;;
        esac
        printf '%-40s %6.2f s %6.2f s\n' "$label" "$(median <"$work/$name.$kind")" "$(sort -n "$work/$name.$kind" | head -1)"
    done
    if [ "$name" = bench ]; then
        ratio_line 'dialog / unzip:' "$work/$name.dialog" "$work/$name.unzip" 0.45
        ratio_line 'dialog / floor:' "$work/$name.dialog" "$work/$name.floor" 1.15
    fi
    if [ "$name" != one ]; then
        ratio_line 'dialog / bare, whole install:' "$work/$name.dialog" "$work/$name.bare" 1.10
        ratio_line 'bare / unzip:' "$work/$name.bare" "$work/$name.unzip"
    fi
    printf '%-40s %s KiB (target <= 16384)\n' 'peak memory beyond idle, dialog:' "$(sort -n "$work/$name.memory" | tail -1)"
    printf '%-40s %s KiB\n' '  and with the shortcut made after it:' "$(sort -n "$work/$name.shortcut_memory" | tail -1)"
done
echo
echo "each member's cost, many.zip less one.zip (what every install costs once left out):"
less_one() { paste "$work/many.$1" "$work/one.$1" | awk '{ printf "%.6f\n", $1 - $2 }' >"$work/each.$1"; }
less_one dialog
less_one bare
ratio_line 'dialog / bare, per member:' "$work/each.dialog" "$work/each.bare" 1.10

echo
# What the install record costs: keeping every original aside on an install over a folder
# that already holds every file, against an install over that install; and uninstalls.
# And what the player waits for when installing again: a second install over a first.
echo "install record and uninstall:"
if ! wine "$rollback_exe" "$(winpath "$archive")" "$(winpath "$work/rollback")" "$runs" record >"$work/record.out"; then
    tr -d '\r' <"$work/record.out" >&2
    echo "the install record bench failed" >&2
    exit 1
fi
tr -d '\r' <"$work/record.out" | grep '^record: '

echo
# Installs over an install, which write only what changed: the same archive again, a
# repair after the game's updater rewrote and deleted members, and an upgrade to the next
# version of the patch (5 % changed, 10 gone, 10 new); each against the first install of
# the same run. In the process first, then through the dialog, where every repaired or
# upgraded folder is also compared with what unzip makes of its archive.
upgrade_zip="$work/many-upgrade.zip"
[ -f "$upgrade_zip" ] || python3 "$here/make_bench_archive.py" --upgrade "$upgrade_zip"
echo "installs over an install, many.zip ($runs runs):"
if ! wine "$rollback_exe" "$(winpath "$many")" "$(winpath "$work/rollback")" "$runs" reinstall "$(winpath "$upgrade_zip")" \
    >"$work/reinstall.out"; then
    tr -d '\r' <"$work/reinstall.out" >&2
    echo "the reinstall bench failed" >&2
    exit 1
fi
tr -d '\r' <"$work/reinstall.out" | grep '^reinstall: '

# What the game's updater does: 20 of the 2,000 scripts rewritten, the first with its size
# and time kept, and 10 deleted.
damage_install() {  # FOLDER
    for f in $(seq 0 19); do
        file="$1/text$(printf %02d "$f")/line050.ks"
        if [ "$f" = 0 ]; then
            touch -r "$file" "$work/time.ref"
            head -c "$(stat -c %s "$file")" /dev/zero | tr '\0' u >"$file.new" && mv "$file.new" "$file"
            touch -r "$work/time.ref" "$file"
        else
            printf 'rewritten by the game\n' >"$file"
        fi
    done
    for f in $(seq 0 9); do rm "$1/text$(printf %02d "$f")/line099.ks"; done
}
as_unzip_makes_it() {  # FOLDER ZIP LABEL
    rm -rf "$work/unzipped" && unzip -q "$2" -d "$work/unzipped"
    if ! diff -r -x '~tvc~*' -x tovela.exe -x tovela_chs.exe "$1" "$work/unzipped" >"$work/diff.out"; then
        cat "$work/diff.out" >&2
        echo "$3: the folder is not as the archive says" >&2
        exit 1
    fi
}
for kind in first again repair upgrade; do : >"$work/reinstall.$kind"; done
dialog_seconds() {  # ZIP KIND
    wine "$dialog_exe" "$(winpath "$1")" "$(winpath "$work/game")" | tr -d '\r' >"$work/dialog.out" ||
        { cat "$work/dialog.out"; echo "the install through the dialog failed ($2)" >&2; exit 1; }
    seconds_of <"$work/dialog.out" >>"$work/reinstall.$2"
}
for run in $(seq "$runs"); do
    rm -rf "$work/game"; sync
    dialog_seconds "$many" first
    dialog_seconds "$many" again
    as_unzip_makes_it "$work/game" "$many" "the same again"
    damage_install "$work/game"
    dialog_seconds "$many" repair
    as_unzip_makes_it "$work/game" "$many" "the repair"
    dialog_seconds "$upgrade_zip" upgrade
    as_unzip_makes_it "$work/game" "$upgrade_zip" "the upgrade"
done
rm -rf "$work/game" "$work/unzipped"
echo "installs over an install through the dialog, many.zip ($runs runs; each folder compared with unzip's):"
printf '%-40s %6.2f s\n' 'first install:' "$(median <"$work/reinstall.first")"
ratio_line 'the same again / first:' "$work/reinstall.again" "$work/reinstall.first" 0.20
ratio_line 'a repair of 30 members / first:' "$work/reinstall.repair" "$work/reinstall.first" 0.30
ratio_line 'an upgrade / first:' "$work/reinstall.upgrade" "$work/reinstall.first" 0.35

echo
# How fast the dialog answers another program through a big install (Windows takes a
# window for hung after five seconds; the limit here is 500 ms), as the in-process test
# measures it.
echo "answering through a big install:"
installer_tests="$build/tests/installer/installer_tests.exe"
answers="$work/answering.xml"
rm -f "$answers"
if ! wine "$installer_tests" --gtest_filter='AnsweringInstall.*' "--gtest_output=xml:$(winpath "$answers")" >"$work/answering.out"; then
    tr -d '\r' <"$work/answering.out" >&2
    echo "the answering install failed" >&2
    exit 1
fi
property() { sed -n "s/.*<property name=\"$1\" value=\"\([0-9]*\)\".*/\1/p" "$answers" | head -1; }
printf '%-40s %s ms (target <= 500)\n' 'slowest answer:' "$(property slowest_answer_ms)"
printf '%-40s %s of %s (target 0)\n' 'answers over 500 ms:' "$(property answers_over_500ms)" "$(property answers)"

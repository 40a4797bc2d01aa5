#!/bin/sh
# Builds the archive walk natively with clang and libFuzzer (AddressSanitizer and
# UndefinedBehaviorSanitizer) and fuzzes it from the committed seed corpus.
# Usage: tools/fuzz.sh [SECONDS]      fuzz for SECONDS (default 180); FUZZ_JOBS=N runs N workers
#        tools/fuzz.sh --regression   every file of fuzz/corpus through the target once
#        tools/fuzz.sh --coverage     source coverage of the walk over fuzz/corpus and what fuzzing found
#        tools/fuzz.sh --seeds        rewrites the generated seeds in fuzz/corpus
set -eu
repo=$(cd "$(dirname "$0")/.." && pwd)
build="$repo/build/fuzz"
seeds="$repo/fuzz/corpus"
work="$build/corpus"        # what fuzzing adds; not committed
findings="$build/findings"  # crashing inputs

. "$repo/tools/native_sources.sh"
native_sources "$build"

configure() {  # DIR [cmake args]
    dir=$1
    shift
    CC=clang CXX=clang++ cmake -S "$repo/fuzz" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DZLIB_SOURCE="$zlib_source" -DLIBDEFLATE_SOURCE="$libdeflate_source" "$@" >/dev/null
    cmake --build "$dir" -j "$(nproc)" >/dev/null
}

mode=${1:-180}
case "$mode" in
--regression)
    configure "$build"
    # Without a directory argument libFuzzer runs each named file once and stops.
    "$build/walk_fuzzer" -runs=1 "$seeds"/* 2>"$build/regression.log" || {
        cat "$build/regression.log" >&2
        exit 1
    }
    echo "fuzz regression: $(ls "$seeds" | wc -l) corpus files, no faults"
    ;;
--seeds)
    configure "$build"
    "$build/make_corpus" "$seeds"
    ;;
--coverage)
    cov="$build-coverage"
    configure "$cov" -DFUZZ_COVERAGE=ON
    mkdir -p "$work"
    rm -f "$cov"/*.profraw
    LLVM_PROFILE_FILE="$cov/walk-%p.profraw" "$cov/walk_fuzzer" -runs=0 "$seeds" "$work" >/dev/null 2>&1
    # LLVM's tools carry clang's major version in their names (14 on Debian 12, 19 on 13).
    llvm=$(clang -dumpversion | cut -d. -f1)
    "llvm-profdata-$llvm" merge -sparse "$cov"/*.profraw -o "$cov/walk.profdata"
    # The walk's own code only: not zlib, minizip, the file system in memory or iconv's layer.
    "llvm-cov-$llvm" report "$cov/walk_fuzzer" -instr-profile="$cov/walk.profdata" \
        -ignore-filename-regex='zlib-source|libdeflate-source|/tests/|/fuzz/|memory_file_system|native_text|^/usr/'

    ;;
*)
    configure "$build"
    mkdir -p "$work" "$findings"
    jobs=${FUZZ_JOBS:-1}
    fork=""
    [ "$jobs" -gt 1 ] && fork="-fork=$jobs -ignore_crashes=1"
    # New inputs go to the work corpus; the seeds are only read.
    # shellcheck disable=SC2086
    "$build/walk_fuzzer" $fork -max_total_time="$mode" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
        -dict="$repo/fuzz/zip.dict" -artifact_prefix="$findings/" -print_final_stats=1 "$work" "$seeds"
    ;;
esac

#!/usr/bin/env bash
# Builds the fuzz target of the copies that keep their format with clang-14 and runs it, seeded
# from the hostile files, the HEIF, AVIF, WebP and PNG files of the image corpora and the made
# files beside the tests.
#   fuzz/run-kept-fuzz.sh [seconds] [build-dir]
# New interesting inputs go to <build-dir>/kept-corpus; crashes to <build-dir>/kept-findings.
# Reproduce a finding without libFuzzer: <build-dir>/fuzz/kept_replay <file>
# KEPT_FUZZ_FLAGS adds libFuzzer flags, such as "-fork=2 -ignore_crashes=1" to go on past a finding.
set -euo pipefail

source "$(dirname "$0")/common.sh"
build_target kept

mkdir -p "$build/kept-corpus" "$build/kept-seeds" "$build/kept-findings"
# Only the formats that keep their format, and only files whose boxes fit in max_len whole, so
# that the seeds reach the rebuilding rather than a refusal of a cut file.
# tests/data holds both real-file corpora unless CORVALE_CORPUS_DIR or CORVALE_FORMATS_DIR
# names others; a file found twice is linked once.
find "$root/tests/hostile" "$root/tests/data" "$seeds" "$formats" -type f -size -1024k \
    \( -iname '*.png' -o -iname '*.apng' -o -iname '*.webp' -o -iname '*.heic' -o -iname '*.heif' \
    -o -iname '*.avif' -o -iname '*.jpg' -o -iname '*.jpeg' \) -exec ln -sf {} "$build/kept-seeds/" \;

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
exec "$build/fuzz/kept_fuzz" -max_total_time="$seconds" -max_len=1048576 -timeout=10 \
    -rss_limit_mb=2048 -malloc_limit_mb=1024 -print_final_stats=1 ${KEPT_FUZZ_FLAGS:-} \
    -dict="$root/fuzz/intake.dict" -artifact_prefix="$build/kept-findings/" \
    "$build/kept-corpus" "$build/kept-seeds"

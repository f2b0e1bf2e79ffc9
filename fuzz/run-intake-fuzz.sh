#!/usr/bin/env bash
# Builds the intake fuzz target with clang-14 and runs it, seeded from the image corpus.
#   fuzz/run-intake-fuzz.sh [seconds] [build-dir]
# New interesting inputs go to <build-dir>/intake-corpus; crashes to <build-dir>/findings.
# Reproduce a finding without libFuzzer: <build-dir>/fuzz/intake_replay <file>
set -euo pipefail

source "$(dirname "$0")/common.sh"
build_target intake

mkdir -p "$build/intake-corpus" "$build/findings"
# exiv2 is not instrumented; leaks inside it are not ours to chase here.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}
# tests/data holds the real-file corpora (WebP and AVIF seed their walkers, the TIFF and raw
# files the audit-only path through exiv2) and the made animations, GIFs, movies and sidecars,
# which seed the walkers of their own. Corpora named elsewhere by CORVALE_CORPUS_DIR or
# CORVALE_FORMATS_DIR seed them too.
dirs=("$build/intake-corpus" "$root/tests/data")
for extra in "$seeds" "$formats"; do
    [[ $extra == "$root/tests/data/"* ]] || dirs+=("$extra")
done
# The reproducers of faults once found, among them files just past each metadata limit and with
# metadata after their container's end, seed the paths that bounds and trailing data take.
dirs+=("$root/tests/hostile")
exec "$build/fuzz/intake_fuzz" -max_total_time="$seconds" -max_len=131072 -timeout=10 \
    -rss_limit_mb=4096 -print_final_stats=1 -dict="$root/fuzz/intake.dict" \
    -artifact_prefix="$build/findings/" "${dirs[@]}"

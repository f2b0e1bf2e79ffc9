#!/usr/bin/env bash
# Builds the manifest fuzz target with clang-14 and runs it, seeded from the manifests of the
# command-line tests.
#   fuzz/run-manifest-fuzz.sh [seconds] [build-dir]
# New interesting inputs go to <build-dir>/manifest-corpus; crashes to <build-dir>/findings.
# Reproduce a finding without libFuzzer: <build-dir>/fuzz/manifest_replay <file>
set -euo pipefail

source "$(dirname "$0")/common.sh"
build_target manifest

mkdir -p "$build/manifest-corpus" "$build/findings"
# Two manifests of about 90 KB, so that mutations reach past the reader's first block of 64 KB.
seeds="$build/manifest-seeds"
if [[ ! -d "$seeds" ]]; then
    "$root/bench/make-shard-manifests" "$seeds/audit" 1 700
    "$root/bench/make-shard-manifests" "$seeds/copies" 1 250 --copies
fi
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
# Past 64 KB the file is read in more than one block, which the longer seeds reach.
exec "$build/fuzz/manifest_fuzz" -max_total_time="$seconds" -max_len=200000 -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -dict="$root/fuzz/manifest.dict" \
    -artifact_prefix="$build/findings/" "$build/manifest-corpus" "$root/tests/cli/golden" \
    "$seeds/audit" "$seeds/copies"

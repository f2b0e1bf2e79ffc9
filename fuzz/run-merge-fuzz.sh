#!/usr/bin/env bash
# Builds the merge fuzz target with clang-14 and runs it, seeded from made shard manifests: an
# input is up to five manifests separated by zero bytes.
#   fuzz/run-merge-fuzz.sh [seconds] [build-dir]
# New interesting inputs go to <build-dir>/merge-corpus; crashes to <build-dir>/findings.
# Reproduce a finding without libFuzzer: <build-dir>/fuzz/merge_replay <file>
set -euo pipefail

source "$(dirname "$0")/common.sh"
build_target merge

mkdir -p "$build/merge-corpus" "$build/findings"
seeds="$build/merge-seeds"
if [[ ! -d "$seeds" ]]; then
    # Small shards, so that a mutation of one ID reaches an order or a conflict the merge must
    # refuse; the same shard twice, whose rows the merge gives once.
    "$root/bench/make-shard-manifests" "$seeds/audit" 3 6
    "$root/bench/make-shard-manifests" "$seeds/copies" 2 4 --copies
    mkdir -p "$seeds/joined"
    printf '%s\0%s\0%s' "$(cat "$seeds/audit/shard-0-of-3.json")" "$(cat "$seeds/audit/shard-1-of-3.json")" \
        "$(cat "$seeds/audit/shard-2-of-3.json")" > "$seeds/joined/three"
    printf '%s\0%s' "$(cat "$seeds/copies/shard-0-of-2.json")" "$(cat "$seeds/copies/shard-0-of-2.json")" \
        > "$seeds/joined/twice"
    printf '%s\0%s' "$(cat "$seeds/copies/shard-0-of-2.json")" "$(cat "$seeds/copies/shard-1-of-2.json")" \
        > "$seeds/joined/copies"
fi
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
exec "$build/fuzz/merge_fuzz" -max_total_time="$seconds" -max_len=20000 -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -dict="$root/fuzz/manifest.dict" \
    -artifact_prefix="$build/findings/" "$build/merge-corpus" "$seeds/joined"

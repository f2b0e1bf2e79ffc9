#!/usr/bin/env bash
# Builds the manifest store fuzz target with clang-14 and runs it, seeded with the stores of
# the image corpora's signed files (cut out of their PNG caBX and WebP C2PA chunks and their
# HEIF/AVIF uuid boxes).
#   fuzz/run-store-fuzz.sh [seconds] [build-dir]
# New interesting inputs go to <build-dir>/store-corpus; crashes to <build-dir>/store-findings.
# Reproduce a finding without libFuzzer: <build-dir>/fuzz/store_replay <file>
set -euo pipefail

source "$(dirname "$0")/common.sh"
build_target store

mkdir -p "$build/store-corpus" "$build/store-seeds" "$build/store-findings"
# The stores of the corpora's PNG, WebP and BMFF files, each a bare superbox.
python3 - "$build/store-seeds" "$seeds" "$formats" <<'PY'
import os, struct, sys
out = sys.argv[1]
def save(name, data):
    if data.startswith(b"\0") or data[4:8] == b"jumb":
        open(os.path.join(out, name), "wb").write(data)
for top in sys.argv[2:]:
    for folder, _, files in os.walk(top):
        for f in files:
            b = open(os.path.join(folder, f), "rb").read()
            at = b.find(b"jumb")
            while at >= 4:
                size = struct.unpack(">I", b[at - 4:at])[0]
                if 16 <= size <= len(b) - at + 4:
                    save(f"{f}-{at}", b[at - 4:at - 4 + size])
                    break
                at = b.find(b"jumb", at + 4)
PY
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
exec "$build/fuzz/store_fuzz" -max_total_time="$seconds" -max_len=262144 -timeout=10 \
    -rss_limit_mb=4096 -print_final_stats=1 -dict="$root/fuzz/store.dict" \
    -artifact_prefix="$build/store-findings/" "$build/store-corpus" "$build/store-seeds"

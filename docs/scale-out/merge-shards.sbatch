#!/bin/bash
#SBATCH --job-name=corvale-merge
#SBATCH --cpus-per-task=1
# Joins the shards' manifests into the one manifest (and CSV) of the whole archive. Submit it
# with --dependency=afterok:ARRAY_JOB_ID, so that it starts once every shard succeeded, and
# with SHARDS set to the array's N in the environment as well as PHOTOS, REPORTS, CORVALE_CLI.
set -euo pipefail
exec "${CORVALE_CLI:-corvale-cli}" merge "$REPORTS"/shard-*-of-"$SHARDS".json \
    --json "$REPORTS/audit.json" --csv "$REPORTS/audit.csv"

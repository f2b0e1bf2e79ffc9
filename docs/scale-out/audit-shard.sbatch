#!/bin/bash
#SBATCH --job-name=corvale-audit
#SBATCH --cpus-per-task=1
# One task of a job array audits one shard of the archive: submit it with --array=0-N-1 (the
# task IDs must be exactly 0 to N-1, no step), so that task K audits part K of N. Every task
# walks the whole folder and stores only its own part's manifest.
#
# From the submitting shell (sbatch passes its environment on):
#   PHOTOS       the archive's folder, the same path on every node
#   REPORTS      a shared folder for the shards' manifests and the merged one
#   CORVALE_KEY  the identifier key file, readable by the jobs' user only
#   CORVALE_CLI  the program, if corvale-cli is not on the nodes' PATH
set -euo pipefail
shard="$SLURM_ARRAY_TASK_ID/$SLURM_ARRAY_TASK_COUNT"
exec "${CORVALE_CLI:-corvale-cli}" audit "$PHOTOS" --shard "$shard" --key-file "$CORVALE_KEY" \
    --json "$REPORTS/shard-$SLURM_ARRAY_TASK_ID-of-$SLURM_ARRAY_TASK_COUNT.json" >/dev/null

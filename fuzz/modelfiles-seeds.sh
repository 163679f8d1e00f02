#!/bin/sh
# Seeds for fuzz_modelfiles: every bundled example and runner fixture as one
# input, its files in the target's order separated by NUL bytes.
# Usage: fuzz/modelfiles-seeds.sh OUTDIR
set -eu
out=$1
here=$(dirname "$0")/..
mkdir -p "$out"
for d in "$here"/examples/*/data "$here"/tests/batch/fixtures/*/data; do
  [ -f "$d/fort3" ] || continue
  name=$(basename "$(dirname "$d")")
  {
    for f in fort3 fort1 fort12 fort2 param; do
      cat "$d/$f" 2>/dev/null || true
      printf '\000'
    done
    if [ -f "$d/fort13" ]; then cat "$d/fort13"; fi
  } > "$out/$name"
done

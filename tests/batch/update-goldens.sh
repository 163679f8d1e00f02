#!/usr/bin/env bash
# Rewrites the stored output of the fixture models from the runner in $1
# (default build/zarncarbon-batch). Check the differences by hand before committing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
batch=$(realpath "${1:-$here/../../build/zarncarbon-batch}")
for d in "$here"/fixtures/*/; do
  tmp=$(mktemp -d)
  cp -r "$d/data" "$tmp/"
  (cd "$tmp" && "$batch" >out 2>err) || true
  sed -E 's/^(CPU TIME    \[s\]=|ELAPSED TIME\[s\]=) *[0-9]+\.[0-9][0-9]$/\1<time>/' "$tmp/out" >"$d/expected.out"
  cp "$tmp/err" "$d/expected.err"
  rm -rf "$tmp"
done

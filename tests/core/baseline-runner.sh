#!/usr/bin/env bash
# Runs the runner on every example under qemu-x86_64 as a processor without
# AVX, AVX2 or FMA, where every kernel takes its baseline form; its output,
# log and trajectory must be the native runner's. (The record itself runs
# there as BitIdentity.WithoutAvx2UnderQemu.) Exit 77 (skipped) without
# qemu-x86_64 (Debian: qemu-user). Arguments: the source tree, the runner.
set -euo pipefail
src=$1 batch=$2
command -v qemu-x86_64 >/dev/null || { echo "qemu-x86_64 not installed: skipped"; exit 77; }
run() { qemu-x86_64 -cpu Westmere "$@"; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for ex in "$src"/examples/*/; do
  name=$(basename "$ex")
  "$batch" --dir "$ex" --frames 100 --log "$tmp/n.csv" --xyz "$tmp/n.xyz" >"$tmp/n.out" 2>"$tmp/n.err"
  run "$batch" --dir "$ex" --frames 100 --log "$tmp/b.csv" --xyz "$tmp/b.xyz" >"$tmp/b.out" 2>"$tmp/b.err"
  for f in out err csv xyz; do
    cmp "$tmp/n.$f" "$tmp/b.$f" || { echo "$name: the runner's $f differs without AVX2"; exit 1; }
  done
  echo "$name: the runner's output, log and trajectory are the same without AVX2"
done

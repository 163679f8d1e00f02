#!/usr/bin/env bash
# Runs, under qemu-x86_64 as a processor without AVX, AVX2 or FMA, the block
# kernels' tests, three models of the bit-identity record (copper with
# carbon, bonds through the cutoff shell, both carbon bodies) and the runner
# on every example, whose output, log and trajectory must be the native
# runner's: every kernel chosen at start-up then takes its baseline form.
# Exit 77 (skipped) without qemu-x86_64 (Debian: qemu-user). Arguments: the
# source tree, core_tests, the runner.
set -euo pipefail
src=$1 tests=$2 batch=$3
command -v qemu-x86_64 >/dev/null || { echo "qemu-x86_64 not installed: skipped"; exit 77; }
run() { qemu-x86_64 -cpu Westmere "$@"; }
blocks='PairBlock.*:TripletBlock.*:TripletForces.*:BondTerms.*:NearLines.*:GearBlock.*:MoveBlock.*:PairScan.*:StressScatter.*:PairForces.*'
record='Models/BitIdentity.*/hot_copper_graphene:Models/BitIdentity.*/hot_diamond:Models/BitIdentity.*/fixture_mixed'
run "$tests" --gtest_brief=1 --gtest_filter="$blocks:$record"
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

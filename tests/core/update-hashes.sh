#!/usr/bin/env bash
# Re-records the bit-identity digests (bitident-hashes.txt) from the core tests
# in build directory $1 (default build). Only for results changed on purpose:
# name the models whose lines changed, and why, in the same commit.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tests=$(realpath "${1:-$here/../../build}")/tests/core/core_tests
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
ZC_RECORD_HASHES=$tmp "$tests" --gtest_filter='Models/BitIdentity.*' >/dev/null
{
  echo "# model, frame step, chained digest of the state after every frame step up to it"
  echo "# (tests/core/test_bitident.cpp); re-record with tests/core/update-hashes.sh"
  for f in $(ls "$tmp"); do cat "$tmp/$f"; done
} >"$here/bitident-hashes.txt"
git -C "$here" diff --stat -- bitident-hashes.txt || true

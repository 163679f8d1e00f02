#!/usr/bin/env bash
# Cross-builds the core, the runner and the core's tests for aarch64 and runs,
# under qemu-aarch64, the bit-identity record (its first checkpoint, 100 frame
# steps of every model) and the runner on two examples, whose output and log
# must be the native runner's. Exit 77 (skipped) without the
# cross compiler or qemu (Debian: g++-aarch64-linux-gnu, qemu-user).
# Arguments: the source tree, a build directory for the cross-build, the
# native runner.
set -euo pipefail
src=$1 out=$2 native=$3
for tool in aarch64-linux-gnu-g++ qemu-aarch64; do
  command -v "$tool" >/dev/null || { echo "$tool not installed: skipped"; exit 77; }
done
[ -d /usr/src/googletest ] || { echo "no GoogleTest sources (libgtest-dev): skipped"; exit 77; }
cmake -S "$src" -B "$out" -DCMAKE_TOOLCHAIN_FILE="$src/cmake/aarch64-linux-gnu.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZC_CORE_ONLY=ON -DZC_TESTS=ON -DZC_BENCH=OFF >"$out.log" 2>&1 ||
  { cat "$out.log"; exit 1; }
cmake --build "$out" -j4 --target core_tests zarncarbon-batch >>"$out.log" 2>&1 || { tail -50 "$out.log"; exit 1; }
run() { qemu-aarch64 -L /usr/aarch64-linux-gnu "$@"; }
run "$out/tests/core/core_tests" --gtest_filter='Models/BitIdentity.*' --gtest_brief=1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
strip() { grep -v '^CPU TIME\|^ELAPSED TIME' "$1"; }
for ex in carbon-on-copper nanotube; do
  "$native" --dir "$src/examples/$ex" --frames 300 --log "$tmp/n.csv" >"$tmp/n.out" 2>"$tmp/n.err"
  run "$out/zarncarbon-batch" --dir "$src/examples/$ex" --frames 300 --log "$tmp/a.csv" >"$tmp/a.out" 2>"$tmp/a.err"
  for f in out err csv; do
    cmp <(strip "$tmp/n.$f") <(strip "$tmp/a.$f") || { echo "$ex: the runner's $f differs on aarch64"; exit 1; }
  done
  echo "$ex: the runner's output and log are the same on aarch64"
done

#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build with
# its benchmarks compiled, then a sanitizer build (address, undefined) of the
# core and its tests.
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)

missing=() missing_full=()
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
for p in $(grep -v '^#' .ci/packages); do installed "$p" || missing+=("$p"); done
for p in $(grep -v '^#' .ci/packages-full); do installed "$p" || missing_full+=("$p"); done
if ((${#missing[@]} + ${#missing_full[@]})); then
  echo "installing: ${missing[*]} ${missing_full[*]}"
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update
  ((${#missing[@]} == 0)) || "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
  ((${#missing_full[@]} == 0)) || "${sudo_cmd[@]}" apt-get install -y "${missing_full[@]}"
fi

jobs=$(nproc)
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZC_TESTS=ON -DZC_BENCH=ON -DZC_SANITIZE=OFF -DZC_CORE_ONLY=OFF
cmake --build "$root/build" -j"$jobs"
ctest --test-dir "$root/build" --output-on-failure -j"$jobs" --timeout 600

cmake -S "$root" -B "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DZC_SANITIZE=ON -DZC_CORE_ONLY=ON
cmake --build "$root/build-asan" -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$root/build-asan" --output-on-failure -j"$jobs" --timeout 600

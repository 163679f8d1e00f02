#!/usr/bin/env bash
# Installs what is missing, then runs every stage whatever became of the ones
# before: the normal build (benchmarks compiled) with all its tests, and the
# whole build again with the address and undefined-behaviour sanitizers with
# all the tests that apply to it. Ends with one line per stage; the status is
# non-zero when any stage failed.
set -uo pipefail
cd "$(dirname "$0")"
root=$(pwd)
jobs=$(nproc)

summary=()
failed=0

# stage NAME LOG COMMAND...: runs COMMAND, its output also kept in LOG.
stage() {
  local name=$1 log=$2 start=$SECONDS status
  shift 2
  mkdir -p "$(dirname "$log")"
  echo "=== $name"
  "$@" 2>&1 | tee "$log"
  status=${PIPESTATUS[0]}
  local result tally
  tally=$(grep -E '^[0-9]+% tests passed' "$log" | tail -n 1)
  if ((status == 0)); then result=passed; else result="FAILED (status $status)"; failed=1; fi
  summary+=("$name: $result${tally:+, $tally}, $((SECONDS - start)) s")
}

install_missing() {
  local missing=() missing_full=() p
  installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
  for p in $(grep -v '^#' .ci/packages); do installed "$p" || missing+=("$p"); done
  for p in $(grep -v '^#' .ci/packages-full); do installed "$p" || missing_full+=("$p"); done
  ((${#missing[@]} + ${#missing_full[@]})) || { echo "nothing to install"; return 0; }
  echo "installing: ${missing[*]} ${missing_full[*]}"
  local sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  # sudo drops the environment, so the front end goes through env.
  local apt=(env DEBIAN_FRONTEND=noninteractive apt-get)
  "${sudo_cmd[@]}" "${apt[@]}" update || return
  if ((${#missing[@]})); then
    "${sudo_cmd[@]}" "${apt[@]}" install -y --no-install-recommends "${missing[@]}" || return
  fi
  if ((${#missing_full[@]})); then
    "${sudo_cmd[@]}" "${apt[@]}" install -y "${missing_full[@]}" || return
  fi
}

main_suite() {
  cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZC_TESTS=ON -DZC_BENCH=ON \
    -DZC_SANITIZE=OFF -DZC_CORE_ONLY=OFF &&
    cmake --build "$root/build" -j"$jobs" &&
    ctest --test-dir "$root/build" --output-on-failure --no-tests=error -j"$jobs" --timeout 900
}

# Mesa's driver keeps allocations to the end that no pointer of ours reaches;
# nothing else is excused.
sanitizer_suite() {
  cmake -S "$root" -B "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DZC_SANITIZE=ON \
    -DZC_TESTS=ON -DZC_BENCH=OFF -DZC_CORE_ONLY=OFF &&
    cmake --build "$root/build-asan" -j"$jobs" &&
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
    LSAN_OPTIONS=suppressions="$root/tests/support/lsan-mesa.supp":print_suppressions=0 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$root/build-asan" --output-on-failure --no-tests=error -j"$jobs" --timeout 1800
}

stage "packages" "$root/build-logs/packages.log" install_missing
stage "main suite (build/)" "$root/build-logs/main.log" main_suite
stage "sanitizer suite (build-asan/)" "$root/build-logs/asan.log" sanitizer_suite

echo "=== summary"
printf 'test.sh: %s\n' "${summary[@]}"
exit "$failed"

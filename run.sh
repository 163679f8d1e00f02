#!/usr/bin/env bash
# Builds the viewer and the headless runner in build-run/ and opens the viewer
# on the bundled example with the information layer on (--hud), at 60 frames
# per second (the collision takes half a minute, not four seconds), the view
# fitted to both bodies, the window kept at the end, no drawing while paused,
# a picture that keeps its shape when the window is resized and a wheel that
# zooms towards the pointer; arguments go to the viewer. The first run installs the few Debian packages the build
# needs when they are missing (as root or through sudo); later runs only bring
# the programs up to date.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
build=$root/build-run
example=$root/examples/c60-on-graphene
packages=(g++ make cmake freeglut3-dev libglu1-mesa-dev)

if [[ ! -f $build/Makefile ]]; then
  missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if ((${#missing[@]})); then
    sudo_cmd=()
    if [[ $(id -u) -ne 0 ]]; then
      command -v sudo >/dev/null || { echo "run.sh: needs ${missing[*]}: run it as root or install sudo" >&2; exit 1; }
      sudo_cmd=(sudo)
    fi
    echo "run.sh: installing ${missing[*]}"
    # sudo drops the environment, so the front end goes through env.
    "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
    "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
  fi
  echo "run.sh: building in build-run/"
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DZC_TESTS=OFF -DZC_BENCH=OFF >/dev/null
fi
# Progress goes to a log, so that a run with nothing to build shows only the
# viewer's own lines; the compiler's messages still come to the terminal.
if ! cmake --build "$build" -j"$(nproc)" --target zarncarbon zarncarbon-batch >"$build/build.log"; then
  echo "run.sh: the build failed; its progress is in build-run/build.log" >&2
  exit 1
fi
cd "$example"
exec "$build/zarncarbon" "$@" --hud --fps 60 --fit --stay --idle-wait --keep-aspect --wheel-to-pointer

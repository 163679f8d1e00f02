#!/bin/sh
# Regenerates every bundled example from the generator, with fixed seeds, so
# the committed files can be checked against it. Usage: make-examples.sh [DIR]
# (default: the examples folder of this checkout).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$(cd "$here/.." && pwd)/examples}
py=${PYTHON:-python3}
gen="$py $here/genmodel.py"
mkdir -p "$out"

$gen -o "$out/graphene-flake" graphene:nx=6,ny=4 --fix bottom \
  --temp 300 --thermostat fixed --seed 11 \
  --describe "A graphene flake of 94 atoms (6 x 4 cells) held by its bottom row, thermostat at 300 K."

$gen -o "$out/c60" c60 --temp 300 --thermostat free --seed 12 \
  --describe "A C60 fullerene started at 300 K with the thermostat off (energy is conserved)."

$gen -o "$out/nanotube" tube:n=5,m=5,cells=8 \
  --temp 300 --thermostat ramp --rate 2e14 --seed 13 \
  --describe "A periodic (5,5) carbon nanotube of 160 atoms along x, heated from 300 K at 2e14 K/s."

$gen -o "$out/c60-on-graphene" --up y graphene:radius=10 --add c60:species=2 \
  --gap 4 --approach 3000 --fix edge --temp 300 --thermostat free --seed 14 \
  --describe "A C60 of species 2 flying at 3000 m/s onto a 112-atom graphene flake of species 1 held at its rim."

$gen -o "$out/carbon-on-copper" --up y copper:radius=6.3 --add graphene:radius=7 \
  --gap 3.5 --temp 300 --thermostat fixed --seed 15 \
  --describe "A 62-atom graphene flake settling onto an 87-atom fcc copper cluster, thermostat at 300 K."

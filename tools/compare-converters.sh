#!/usr/bin/env bash
# Times orn-convert against what a user would otherwise run to get the same
# files: orn-convert to PGM, then netpbm's pnmtopng or ImageMagick's convert
# on every PGM. Prints files per second for each, the median of RUNS runs,
# on one worker (-j 1) and one process at a time. Needs a build (scripts/build)
# and the Debian packages netpbm and imagemagick.
#
#   tools/compare-converters.sh [FILES] [RUNS]     (default 56 files, 5 runs)
set -euo pipefail
cd "$(dirname "$0")/.."
files="${1:-56}"
runs="${2:-5}"
bin=build/bin
# ImageMagick's own program (a wrapper earlier on the PATH would be timed too).
im=$(command -v /usr/bin/convert || command -v convert)
export im
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The volume: the sample volume's frames that hold their own labels, repeated
# under new names (a detached label names its data file, which a new name
# would break).
"$bin/orn-samplegen" "$work/samples" >/dev/null
mkdir -p "$work/in"
i=0
while [ "$i" -lt "$files" ]; do
  for f in "$work"/samples/*.IMQ "$work"/samples/*.IBG; do
    [ "$i" -lt "$files" ] || break
    cp "$f" "$work/in/${i}_$(basename "$f")"
    i=$((i + 1))
  done
done
"$bin/orn-convert" -q -j 1 -f pgm -o "$work/pgm" "$work/in"

# Median wall seconds of a command run RUNS times, each in a fresh output folder.
median() {
  local times=()
  for _ in $(seq "$runs"); do
    rm -rf "$work/out" && mkdir -p "$work/out"
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    times+=("$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", b - a }')")
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p"
}

sum() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.6f", a + b }'; }

report() {  # report NAME SECONDS
  awk -v name="$1" -v n="$files" -v s="$2" 'BEGIN { printf "%-52s %8.1f files/s\n", name, n / s }'
}

echo "$files files, median of $runs runs, one worker"
report "orn-convert -f pgm" "$(median "$bin/orn-convert" -q -j 1 -f pgm -o "$work/out" "$work/in")"
report "orn-convert -f png" "$(median "$bin/orn-convert" -q -j 1 -f png -o "$work/out" "$work/in")"
report "orn-convert -f tiff" "$(median "$bin/orn-convert" -q -j 1 -f tiff -o "$work/out" "$work/in")"
report "orn-convert -f fits" "$(median "$bin/orn-convert" -q -j 1 -f fits -o "$work/out" "$work/in")"
pgm_seconds=$(median "$bin/orn-convert" -q -j 1 -f pgm -o "$work/out" "$work/in")
pnm=$(median bash -c 'for p in "$0"/pgm/*.pgm; do pnmtopng "$p" > "$0/out/$(basename "${p%.pgm}").png"; done' "$work")
report "orn-convert -f pgm, then pnmtopng" "$(sum "$pgm_seconds" "$pnm")"
im_png=$(median bash -c 'for p in "$0"/pgm/*.pgm; do "$im" "$p" "$0/out/$(basename "${p%.pgm}").png"; done' "$work")
report "orn-convert -f pgm, then convert to PNG" "$(sum "$pgm_seconds" "$im_png")"
im_tif=$(median bash -c 'for p in "$0"/pgm/*.pgm; do "$im" "$p" -compress zip "$0/out/$(basename "${p%.pgm}").tif"; done' "$work")
report "orn-convert -f pgm, then convert to TIFF (zip)" "$(sum "$pgm_seconds" "$im_tif")"
im_fits=$(median bash -c 'for p in "$0"/pgm/*.pgm; do "$im" "$p" "$0/out/$(basename "${p%.pgm}").fits"; done' "$work")
report "orn-convert -f pgm, then convert to FITS" "$(sum "$pgm_seconds" "$im_fits")"

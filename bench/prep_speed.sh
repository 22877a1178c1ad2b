#!/bin/bash
# Prep mode's speed beside cat's on the same bytes: 100,000 sheets of choice 1 from the shipped
# lists written to a file, then that file copied by cat, each the median of several runs taken
# in turn, for each format. Goal: text, line and markdown at most 5 times cat.
#
# Usage: bench/prep_speed.sh [PROGRAM [LISTS]]
#   RUNS=n sets the number of runs (default 9); FORMAT="json csv" (any of text, json, csv, line
#   and markdown) times those formats instead of text, line and markdown. SETTING=1 times a
#   setting's sheets instead: two races of plain lists made from the shipped ones, a town's
#   shares and two extra lines, CHOICE any; with NO_REPEATS=1 also --no-repeats.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
program=${1:-$here/../build/default/bin/folkforge}
lists=${2:-$here/../lists}
runs=${RUNS:-9}
formats=${FORMAT:-text line markdown}
sheets=100000
goal=5

if [[ ! -x $program ]]; then
  echo "prep_speed: no program at $program (build the default preset first)" >&2
  exit 2
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/folkforge-prep-speed-XXXXXX")
trap 'rm -rf "$work"' EXIT

args=(--lists "$lists" --no-setting)
choice=1
if [[ ${SETTING:-} ]]; then
  # Plain lists: the shipped entries without their count line and CR.
  mkdir "$work/setting"
  for list in lastname guyname girlname persnlty; do
    tail -n +2 "$lists/$list.lst" | tr -d '\r' >"$work/setting/$list.txt"
  done
  cat >"$work/setting/folkforge.toml" <<'TOML'
[[choice]]
word = "townsman"
label = "Townsman"
race = "Human"
sex = "Male"
last_names = "lastname.txt"
first_names = "guyname.txt"
dice = { IQ = 3, ME = 3, MA = 3, PS = 3, PP = 3, PE = 3, PB = 3, SPD = 3 }
height = { feet = 5, range = 18 }
weight = { base = 120, range = 90 }
share = 5
[[choice]]
word = "townswoman"
label = "Townswoman"
race = "Human"
sex = "Female"
last_names = "lastname.txt"
first_names = "girlname.txt"
dice = { IQ = 3, ME = 3, MA = 3, PS = 3, PP = 3, PE = 3, PB = 3, SPD = 3 }
height = { feet = 5, range = 14 }
weight = { base = 100, range = 80 }
share = 5
[[choice]]
use = "male-elf"
share = 1
[[line]]
label = "SECRET"
list = "persnlty.txt"
[[line]]
label = "AGE"
roll = "3d6+14"
TOML
  args=(--lists "$lists" --setting "$work/setting/folkforge.toml")
  [[ ${NO_REPEATS:-} ]] && args+=(--no-repeats)
  choice=any
fi

now() { date +%s%N; }

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

for format in $formats; do
  prep_times=()
  cat_times=()
  for ((run = 0; run < runs; ++run)); do
    start=$(now)
    "$program" "${args[@]}" --seed 1 -f "$format" -n "$sheets" "$choice" >"$work/file1"
    middle=$(now)
    cat "$work/file1" >"$work/file2"
    end=$(now)
    prep_times+=($((middle - start)))
    cat_times+=($((end - middle)))
    # The same seed must give the same bytes every run, and cat must have copied them all.
    if ((run == 0)); then
      cp "$work/file1" "$work/first"
    elif ! cmp -s "$work/first" "$work/file1"; then
      echo "prep_speed: run $run wrote different bytes from run 0" >&2
      exit 1
    fi
    cmp -s "$work/file1" "$work/file2" || { echo "prep_speed: cat's copy differs" >&2; exit 1; }
  done

  prep=$(printf '%s\n' "${prep_times[@]}" | median)
  copy=$(printf '%s\n' "${cat_times[@]}" | median)
  bytes=$(stat -c %s "$work/file1")

  awk -v prep="$prep" -v copy="$copy" -v bytes="$bytes" -v sheets="$sheets" -v runs="$runs" -v goal="$goal" -v format="$format" \
    -v label="${SETTING:+ of a setting${NO_REPEATS:+ without repeats}}" -v cores="$(nproc)" 'BEGIN {
    ratio = prep / copy
    printf "output:           %d bytes, %d sheets as %s%s (%d cores, median of %d runs)\n", bytes, sheets, format, label, cores, runs
    printf "cat file1 > file2: %8.2f ms\n", copy / 1e6
    printf "folkforge prep:    %8.2f ms  (%.3f us per sheet)\n", prep / 1e6, prep / 1e3 / sheets
    printf "ratio prep / cat:  %8.2f    (goal: at most %d: %s)\n", ratio, goal, ratio <= goal ? "met" : "missed"
    printf "100,000 sheets:    %8.2f ms wall time\n", prep / 1e6
  }'
done

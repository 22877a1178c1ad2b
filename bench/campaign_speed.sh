#!/bin/bash
# Prep mode on a campaign-size setting (bench/campaign_setting.sh: three rows, twelve plain
# lists of 32,767 entries, eight extra lines) beside cat on the same bytes: 200,000 sheets of
# CHOICE any, written to /dev/null and to a file, then that file copied by cat; for each the
# median of several runs taken in turn of the wall time and the CPU time (user + system), each
# ratio the median of the runs' own beside cat's run after them, and the peak resident size of
# one more run, by /usr/bin/time.
#
# Usage: bench/campaign_speed.sh [PROGRAM [LISTS]]
#   RUNS=n sets the number of runs (default 7); FORMAT="text csv" times those formats instead
#   of all five; SHEETS=n another count; KIND=keep-drop or KIND=references times that setting
#   of bench/campaign_setting.sh instead (goal for both: at most 5 times cat).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
program=${1:-$here/../build/default/bin/folkforge}
lists=${2:-$here/../lists}
runs=${RUNS:-7}
formats=${FORMAT:-text json csv line markdown}
sheets=${SHEETS:-200000}

if [[ ! -x $program ]]; then
  echo "campaign_speed: no program at $program (build the default preset first)" >&2
  exit 2
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/folkforge-campaign-speed-XXXXXX")
trap 'rm -rf "$work"' EXIT
"$here/campaign_setting.sh" "$work/setting" "${KIND:-campaign}"
# The personality is still one of the shipped lists'.
args=(--lists "$lists" --setting "$work/setting/folkforge.toml" --seed 1 -n "$sheets" any)

# Appends "wall user system" (seconds) of one run of the command to the named array.
measure() {
  local -n into=$1
  shift
  local TIMEFORMAT='%3R %3U %3S'
  { time "$@" 2>&3 3>&-; } 3>&2 2>"$work/time"
  into+=("$(tail -n 1 "$work/time")")
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Column n of the runs: 1 wall, 2 cpu (user + system).
column() {
  local n=$1
  shift
  printf '%s\n' "$@" | awk -v n="$n" '{ print n == 1 ? $1 : $2 + $3 }' | median
}

# The median, over the runs, of column n of each run of the array named first beside the same
# column of cat's run made just after it: a paired ratio, which a minute of a busy machine
# slows on both sides.
paired() {
  local n=$1
  local -n runs_of=$2
  local k
  for ((k = 0; k < ${#runs_of[@]}; ++k)); do
    printf '%s %s\n' "${runs_of[k]}" "${copy[k]}"
  done | awk -v n="$n" '{ print n == 1 ? $1 / $4 : ($2 + $3) / ($5 + $6) }' | median
}

# Seconds of wall and CPU time for prep mode to /dev/null, to a file, and for cat; then each of
# the four beside cat's, and the peak of a run to /dev/null.
printf '%-9s %10s %8s %8s %8s %8s %8s %8s %6s %6s %6s %6s %9s\n' format bytes null-wall null-cpu file-wall \
  file-cpu cat-wall cat-cpu x-wall x-cpu x-wall x-cpu peak
for format in $formats; do
  null=() file=() copy=()
  for ((run = 0; run < runs; ++run)); do
    measure null sh -c 'exec "$@" >/dev/null' sh "$program" "${args[@]}" -f "$format"
    # shellcheck disable=SC2016 # the inner shell expands them
    measure file sh -c 'exec "$@" >"$0"' "$work/file1" "$program" "${args[@]}" -f "$format"
    # shellcheck disable=SC2016
    measure copy sh -c 'exec cat "$0" >"$1"' "$work/file1" "$work/file2"
    # The same seed must give the same bytes every run, and cat must have copied them all.
    if ((run == 0)); then
      cp "$work/file1" "$work/first"
    elif ! cmp -s "$work/first" "$work/file1"; then
      echo "campaign_speed: run $run wrote different bytes from run 0" >&2
      exit 1
    fi
    cmp -s "$work/file1" "$work/file2" || { echo "campaign_speed: cat's copy differs" >&2; exit 1; }
  done
  /usr/bin/time -o "$work/time" -f %M "$program" "${args[@]}" -f "$format" >/dev/null
  peak=$(tail -n 1 "$work/time")
  awk -v format="$format" -v bytes="$(stat -c %s "$work/file1")" \
    -v nw="$(column 1 "${null[@]}")" -v nc="$(column 2 "${null[@]}")" \
    -v fw="$(column 1 "${file[@]}")" -v fc="$(column 2 "${file[@]}")" -v peak="$peak" \
    -v cw="$(column 1 "${copy[@]}")" -v cc="$(column 2 "${copy[@]}")" \
    -v xnw="$(paired 1 null)" -v xnc="$(paired 2 null)" -v xfw="$(paired 1 file)" -v xfc="$(paired 2 file)" 'BEGIN {
    printf "%-9s %10d %8.3f %8.3f %8.3f %8.3f %8.3f %8.3f %6.1f %6.1f %6.1f %6.1f %5.1f MiB\n", format, bytes,
      nw, nc, fw, fc, cw, cc, xnw, xnc, xfw, xfc, peak / 1024
  }'
done
echo "(${KIND:-campaign}: $sheets sheets, median of $runs paired runs, $(nproc) cores)"

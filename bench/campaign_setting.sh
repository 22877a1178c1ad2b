#!/bin/bash
# Writes a campaign-size setting into FOLDER: folkforge.toml with three rows and eight extra
# lines, and twelve plain lists of 32,767 invented names made from syllables. The same folder
# is written byte for byte on every run, so timings of it can be compared.
#
# KIND changes the setting over the same lists: campaign (the default, as above); keep-drop,
# twelve attributes each rolled 4d6kh3 and four extra lines; references, two lists named in
# [lists] and eight lines of one list whose entry is "{{a}} {{b}}", so each line expands two.
#
# Usage: bench/campaign_setting.sh FOLDER [KIND]
set -euo pipefail

if (($# < 1 || $# > 2)); then
  echo "usage: campaign_setting.sh FOLDER [campaign|keep-drop|references]" >&2
  exit 2
fi
folder=$1
kind=${2:-campaign}
case $kind in
  campaign | keep-drop | references) ;;
  *)
    echo "campaign_setting: no setting kind $kind" >&2
    exit 2
    ;;
esac
mkdir -p "$folder"

entries=32767
# Four name lists for the rows, eight for the lines; each its own seed.
lists=(surnames-north surnames-south given-male given-female
  trades homelands quirks secrets wants fears tokens rumours)

seed=1
for list in "${lists[@]}"; do
  # Park-Miller's generator: exact in awk's doubles, the same under every awk.
  awk -v seed="$seed" -v entries="$entries" -v kind="$list" 'BEGIN {
    split("ba be bi bo bu da de di do du ka ke ki ko ku la le li lo lu ma me mi mo mu na ne " \
          "ni no nu ra re ri ro ru sa se si so su ta te ti to tu va ve vi vo vu za ze zo", syl, " ")
    split("n r l s th nd rk st", tail, " ")
    nsyl = length(syl); ntail = length(tail)
    state = seed * 7919 + 1
    print "# " kind ": invented words, one an entry"
    for (e = 0; e < entries; ++e) {
      # Names are one word; the lines take three to five, so their entries run longer.
      words = (kind ~ /^(surnames|given)/) ? 1 : 3 + (e % 3)
      # A repeat is drawn again, so that the list check finds nothing to say.
      do {
        line = ""
        for (w = 0; w < words; ++w) {
          state = (state * 16807) % 2147483647
          n = 2 + state % 3
          word = ""
          for (s = 0; s < n; ++s) {
            state = (state * 16807) % 2147483647
            word = word syl[1 + state % nsyl]
          }
          state = (state * 16807) % 2147483647
          if (state % 3 == 0) word = word tail[1 + state % ntail]
          word = toupper(substr(word, 1, 1)) substr(word, 2)
          line = line (w ? " " : "") word
        }
      } while (line in seen)
      seen[line] = 1
      print line
    }
  }' >"$folder/$list.txt"
  seed=$((seed + 1))
done

dice='{ IQ = 3, ME = 3, MA = 3, PS = 3, PP = 3, PE = 3, PB = 3, SPD = 3 }'
lines=(trades homelands quirks secrets wants fears tokens rumours)
{
  echo "# A campaign-size setting for benchmarks ($kind): three rows, extra lines, twelve lists."
  echo 'name = "Benchmark campaign"'
  if [[ $kind == keep-drop ]]; then
    # Twelve attributes and four lines: the most a sheet holds together.
    echo 'attributes = ["STR", "DEX", "CON", "INT", "WIS", "CHA", "LUCK", "WIT", "GRIT", "NERVE", "GRACE", "LORE"]'
    echo 'roll = "4d6kh3"'
    echo 'hit_points = "CON + 1d6"'
    dice=
    lines=(trades homelands quirks secrets)
  elif [[ $kind == references ]]; then
    printf '\n[lists]\na = "trades.txt"\nb = "homelands.txt"\n'
    echo '# Drawn from by every line: two references an entry.' >"$folder/pairs.txt"
    echo '{{a}} {{b}}' >>"$folder/pairs.txt"
  fi
  row() {
    printf '\n[[choice]]\nword = "%s"\nlabel = "%s"\nrace = "%s"\nsex = "%s"\n' "$1" "$2" "$3" "$4"
    printf 'last_names = "%s.txt"\nfirst_names = "%s.txt"\n' "$5" "$6"
    [[ -n $dice ]] && printf 'dice = %s\n' "$dice"
    printf 'height = { feet = %s, range = 18 }\nweight = { base = %s, range = 90 }\n' "$7" "$8"
  }
  row northman "Northman" "Northfolk" "Male" surnames-north given-male 5 130
  row northwoman "Northwoman" "Northfolk" "Female" surnames-north given-female 5 110
  row southron "Southron" "Southfolk" "Either" surnames-south given-male 4 100
  for list in "${lines[@]}"; do
    if [[ $kind == references ]]; then
      printf '\n[[line]]\nlabel = "%s"\nlist = "pairs.txt"\n' "${list^^}"
    else
      printf '\n[[line]]\nlabel = "%s"\nlist = "%s.txt"\n' "${list^^}" "$list"
    fi
  done
} >"$folder/folkforge.toml"

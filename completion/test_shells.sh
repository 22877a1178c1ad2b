#!/usr/bin/env bash
# Asks zsh's completion system and fish's complete -C what they offer on the installed files,
# and compares it with what the program itself names in --help and in the refusal of an
# unknown format, so that no option or word can be missing from one shell.
# Usage: test_shells.sh PROGRAM ZSH-FUNCTION-FOLDER FISH-FILE
set -u
program=$(realpath "$1") zsh_folder=$(realpath "$2") fish_file=$(realpath "$3")

help=$("$program" --help) || {
  echo "FAIL: $program --help gave status $?"
  exit 1
}
sorted() { LC_ALL=C sort -u | sed '/^$/d'; }
long_options=$(sed -nE 's/^ +(-[[:alnum:]], )?(--[[:alnum:]-]+).*/\2/p' <<<"$help" | sorted)
words=$(sed -n '/^CHOICE is/,/^$/p' <<<"$help" | grep -oE '[1-9] [a-z]+-[a-z]+' | cut -d' ' -f2)
others=$(sed -n '/^CHOICE is/,/^$/p' <<<"$help" | sed -nE 's/^or ([a-z]+):.*/\1/p')
choices=$(printf '%s\n' $words $others | sorted)
male=$(grep '^male-' <<<"$choices")
refusal=$("$program" -f '' 1 2>&1 >/dev/null)
formats=$(sed -nE 's/.*invalid format .* \((.*)\)$/\1/p' <<<"$refusal" | sed 's/ or /, /' | tr -s ', ' '\n' | sorted)
[[ $long_options && $formats && $(wc -l <<<"$choices") == 10 ]] || {
  echo "FAIL: options, choices or formats not found in the program's own words"
  exit 1
}

work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
mkdir "$work/play" "$work/play/sheets" "$work/play/stuff"
: >"$work/play/night.txt"

# line|expected offers, one per line of the table below.
cases=(
  "folkforge --|$long_options"
  "folkforge |$choices"
  "folkforge male-|$male"
  "folkforge -n 3 -f |$formats"
  "folkforge --format |$formats"
  "folkforge --log n|night.txt"
  "folkforge --fix-list n|night.txt"
  "folkforge --lists s|$(printf '%s\n' sheets stuff)"
)

failed=0
passed=0
compare() {
  local shell=$1 line=$2 expected=$3 got=$4
  # A folder is offered with its slash by some shells.
  got=$(sed 's|/$||' <<<"$got" | sorted)
  if [[ $got == "$expected" ]]; then
    ((passed++))
  else
    printf 'FAIL: %s: "%s"\n  offered  %s\n  expected %s\n' "$shell" "$line" "$(paste -sd ' ' <<<"$got")" \
      "$(paste -sd ' ' <<<"$expected")"
    ((failed++))
  fi
}

if command -v fish >/dev/null; then
  for entry in "${cases[@]}"; do
    line=${entry%%|*}
    got=$(cd "$work/play" && fish --no-config -c "source $(printf '%q' "$fish_file"); complete -C $(printf '%q' "$line")" |
      cut -f1)
    compare fish "$line" "${entry#*|}" "$got"
  done
else
  echo "fish is not installed: its completion was not checked"
fi

if command -v zsh >/dev/null; then
  # An interactive zsh on a pseudo-terminal (zpty), Tab bound to a widget that notes every
  # match the completion system adds.
  mkdir "$work/zdot"
  cat >"$work/zdot/.zshrc" <<RC
fpath=(${zsh_folder@Q} \$fpath)
autoload -Uz compinit && compinit -u -D
unsetopt beep
compadd() {
  if (( \${@[(I)-[OAD]]} )); then builtin compadd "\$@"; return; fi
  local -a hits
  builtin compadd -A hits "\$@"
  print -rl -- \$hits >>${work@Q}/offers
  builtin compadd "\$@"
}
capture() { zle complete-word; print -r -- END-OF-OFFERS >>${work@Q}/offers; zle kill-whole-line }
zle -N capture
bindkey '^I' capture
cd ${work@Q}/play
PS1='> '
RC
  lines=()
  for entry in "${cases[@]}"; do
    lines+=("${entry%%|*}")
  done
  ZDOTDIR=$work/zdot zsh -f -c '
    zmodload zsh/zpty || exit 1
    out=$1; shift
    zpty z zsh -i
    for line in "$@"; do
      rm -f $out
      zpty -w -n z "$line"$'"'\t'"'
      for k in {1..200}; do
        [[ -f $out ]] && grep -q END-OF-OFFERS $out && break
        sleep 0.05
      done
      [[ -f $out ]] && mv $out $out.$((++n))
    done
    zpty -d z' zsh "$work/offers" "${lines[@]}"
  n=0
  for entry in "${cases[@]}"; do
    ((n++))
    got=$(grep -v END-OF-OFFERS "$work/offers.$n" 2>/dev/null)
    compare zsh "${entry%%|*}" "${entry#*|}" "$got"
  done
else
  echo "zsh is not installed: its completion was not checked"
fi

echo "$passed passed, $failed failed"
((failed == 0))

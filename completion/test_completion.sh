#!/usr/bin/env bash
# Drives the completion function the way bash does for a typed line and compares what it
# offers with the table below. Usage: test_completion.sh COMPLETION-FILE [PROGRAM]
set -u
# shellcheck source=/dev/null
source "$1" || exit 1

work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
mkdir "$work/sub" "$work/stuff"
: >"$work/sheets.txt"
cd "$work" || exit 1

failed=0
passed=0

# check EXPECTED WORD...: the words of the line as readline splits them, the last one the
# word under the cursor; EXPECTED is the sorted offer, space-separated.
check() {
  local expected=$1
  shift
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE="$*"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=(stale)
  _folkforge folkforge "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd ' ')
  if [[ $got == "$expected" ]]; then
    ((passed++))
  else
    printf 'FAIL: "%s"\n  offered  "%s"\n  expected "%s"\n' "$COMP_LINE" "$got" "$expected"
    ((failed++))
  fi
}

all='any d-bee female-dwarf female-elf female-human female-wolfen male-dwarf male-elf male-human male-wolfen'

# Options, short and long.
check '--fix-list --format' folkforge --f
check '--format' folkforge --fo
check '--check-lists --count --fix-list --format --help --lists --log --no-repeats --no-setting --print-setting --seed --setting --version' folkforge --
check '--check-lists' folkforge --lists sub --ch
check '--lists --log' folkforge -n 3 --l
check '-V' folkforge -V
# Option values.
check 'csv json line markdown text' folkforge -f ''
check 'json' folkforge --format j
check 'csv json line markdown text' folkforge --format = ''
check 'json' folkforge --format = j
check '--format=csv' folkforge --format=c
check 'line' folkforge -f l
check '--format=markdown' folkforge --format=m
check 'stuff sub' folkforge --lists ''
check 'sub' folkforge -l su
check '--lists=sub' folkforge --lists=su
check 'sheets.txt stuff sub' folkforge --log ''
check 'sheets.txt' folkforge --log sh
check 'sheets.txt' folkforge --fix-list sh
check '--fix-list=sheets.txt' folkforge --fix-list=sh
check '' folkforge -s ''
check '' folkforge --seed 1
check '' folkforge -n ''
check '' folkforge --count ''
# Choices, before and after options and other choices.
check "$all" folkforge ''
check 'male-dwarf male-elf male-human male-wolfen' folkforge male-
check 'd-bee' folkforge d
check 'any' folkforge -n 12 a
check 'female-dwarf female-elf female-human female-wolfen' folkforge -n 12 1 f
check 'female-dwarf' folkforge --seed 7 female-d
check '' folkforge x
# After "--" only choices: no option, nothing for a value.
check 'male-dwarf male-elf male-human male-wolfen' folkforge -- m
check '' folkforge -- --f
check "$all" folkforge -- -f ''

# A setting's own words, as the program's help names them, in menu order.
if [[ ${2:-} ]]; then
  mkdir "$work/config"
  printf '[[choice]]\nuse = "d-bee"\nword = "stranger"\n[[choice]]\nuse = "male-elf"\n' >"$work/town.toml"
  export XDG_CONFIG_HOME=$work/config
  check 'stranger' "$2" --setting "$work/town.toml" s
  check 'any male-elf stranger' "$2" "--setting=$work/town.toml" ''
  check 'male-dwarf male-elf male-human male-wolfen' "$2" --no-setting m
  cp "$work/town.toml" folkforge.toml
  check 'male-elf' "$2" m
  check "$all" "$2" --no-setting ''
  rm folkforge.toml
fi

if [[ $(complete -p folkforge 2>&1) != 'complete -F _folkforge folkforge' ]]; then
  echo "FAIL: folkforge is not bound to _folkforge: $(complete -p folkforge 2>&1)"
  ((failed++))
fi

echo "$passed passed, $failed failed"
((failed == 0))

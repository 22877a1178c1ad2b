#!/usr/bin/env bash
# The options and choice words the program's --help names are the ones the manual page
# describes and the completion offers: none added to the program and forgotten in either.
# Usage: check_options.sh PROGRAM PAGE COMPLETION-FILE
set -u
program=$1 page=$2 completion=$3

if ! command -v man >/dev/null; then
  echo "man is not installed: the manual page was not checked"
  exit 77
fi
help=$("$program" --help) || {
  echo "FAIL: $program --help gave status $?"
  exit 1
}
formatted=$(LC_ALL=C MANWIDTH=80 man -l "$page" 2>/dev/null)
# shellcheck source=/dev/null
source "$completion" || exit 1

failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}

# "  -s, --seed=N   ..." and "      --log=FILE   ..." in the help; the same at the head of an
# item in the page's OPTIONS section.
options=$(sed -nE 's/^ +(-[[:alnum:]], )?(--[[:alnum:]-]+).*/\1\2/p' <<<"$help")
[[ $options ]] || fail "no options found in the help"
section=$(sed -n '/^OPTIONS$/,/^[A-Z]/p' <<<"$formatted")
while read -r option; do
  grep -qE "^ {7}${option}([= ]|$)" <<<"$section" || fail "the page's OPTIONS do not begin an item with '$option'"
done <<<"$options"

offer() {
  COMP_WORDS=(folkforge "$1")
  COMP_CWORD=1
  COMP_LINE="folkforge $1"
  COMP_POINT=${#COMP_LINE}
  _folkforge folkforge "$1" folkforge
  printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort
}
expected=$(tr -s ', ' '\n' <<<"$options" | LC_ALL=C sort)
[[ $(offer -) == "$expected" ]] || fail "the completion offers
$(offer -)
for '-' instead of the help's
$expected"

# "  1 male-human     4 female-elf ..." under "CHOICE is a menu number or its word:".
words=$(sed -n '/^CHOICE is/,/^$/p' <<<"$help" | grep -oE '[1-9] [a-z]+-[a-z]+' | LC_ALL=C sort -n | cut -d' ' -f2)
[[ $(wc -l <<<"$words") == 9 ]] || fail "the help names not nine choice words: $words"
# "or any: ..." right under the table: a word that is no menu number.
others=$(sed -n '/^CHOICE is/,/^$/p' <<<"$help" | sed -nE 's/^or ([a-z]+):.*/\1/p')
all_words=$(printf '%s\n' $words $others | LC_ALL=C sort)
[[ $(offer '') == "$all_words" ]] || fail "the completion offers
$(offer '')
for a choice instead of the help's
$all_words"
for word in $others; do
  grep -qE "(^|[ ,])or +${word}[ .,]" <<<"$formatted" || fail "the page does not name the choice '$word'"
done
number=1
while read -r word; do
  grep -qE "^ +${number} +${word} " <<<"$formatted" || fail "the page's table has no '$number $word'"
  number=$((number + 1))
done <<<"$words"

# The formats, from the program's own table as its help shows it: "  json      JSON Lines ..."
# under "FORMAT is one of:"; the refusal of an unknown one names the same.
formats=$(sed -n '/^FORMAT is one of:$/,/^$/p' <<<"$help" | sed -nE 's/^  ([a-z0-9-]+)  .*/\1/p' | LC_ALL=C sort)
[[ $formats ]] || fail "no formats found in the help"
refusal=$("$program" -f '' 1 2>&1 >/dev/null)
refused=$(sed -nE 's/.*invalid format .* \((.*)\)$/\1/p' <<<"$refusal" | sed 's/ or /, /' | tr -s ', ' '\n' | LC_ALL=C sort)
[[ $refused == "$formats" ]] || fail "the refusal of an unknown format names
$refused
instead of the help's
$formats"
offer_format() {
  COMP_WORDS=(folkforge -f "")
  COMP_CWORD=2
  COMP_LINE="folkforge -f "
  COMP_POINT=${#COMP_LINE}
  _folkforge folkforge "" -f
  printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort
}
[[ $(offer_format) == "$formats" ]] || fail "the completion offers
$(offer_format)
for a format instead of the help's
$formats"
prep_mode=$(sed -n '/^PREP MODE$/,/^[A-Z]/p' <<<"$formatted")
for format in $formats; do
  grep -qE "^ {7}${format}( |$)" <<<"$prep_mode" || fail "the page's PREP MODE has no item for the format '$format'"
done

((failed == 0)) && echo "the help, the page and the completion agree"
exit "$failed"

#!/usr/bin/env bash
# Installs the Debian package, plays one sheet with the installed program from a folder that
# holds no lists, with no data folders of the user's or the system's, so that only the
# installed lists can be found, then removes the package again, whatever the outcome.
# Usage (as root): test_deb.sh PACKAGE.deb
set -euo pipefail

deb=${1:?usage: test_deb.sh PACKAGE.deb}
if [[ $(id -u) != 0 ]]; then
  echo "test_deb.sh: not root: the package was not installed and tried"
  exit 0
fi
if dpkg-query -W -f '${db:Status-Status}\n' folkforge 2>/dev/null | grep -qvx not-installed; then
  echo "test_deb.sh: a folkforge package is already installed: left alone, nothing tried"
  exit 0
fi

# dpkg refuses at once while another dpkg or apt holds its lock; wait for that one.
run_dpkg() {
  local errors
  for _ in {1..60}; do
    if errors=$(dpkg "$@" 2>&1 >/dev/null); then
      return 0
    fi
    [[ $errors == *lock* ]] || break
    sleep 2
  done
  echo "$errors" >&2
  return 1
}

work=$(mktemp -d)
installed=no
finish() {
  local status=$?
  if [[ $installed == yes ]]; then
    run_dpkg -r folkforge || status=1
  fi
  rm -rf "$work"
  exit "$status"
}
trap finish EXIT

fail() {
  echo "test_deb.sh: $*" >&2
  exit 1
}

installed=yes
run_dpkg -i "$deb"

lists=/usr/share/games/folkforge
for file in /usr/share/bash-completion/completions/folkforge /usr/share/zsh/vendor-completions/_folkforge \
  /usr/share/fish/vendor_completions.d/folkforge.fish; do
  [[ -f $file ]] || fail "the package did not install $file"
done
mkdir "$work/play" "$work/data-home" "$work/data-dirs" "$work/config"
set +e
(cd "$work/play" && printf '\n1\nk0\n' |
  env TERM=dumb XDG_DATA_HOME="$work/data-home" XDG_DATA_DIRS="$work/data-dirs" XDG_CONFIG_HOME="$work/config" \
    /usr/games/folkforge \
    >"$work/out" 2>"$work/err")
status=$?
set -e
[[ $status == 0 ]] || fail "/usr/games/folkforge gave status $status: $(cat "$work/err" "$work/out")"

# The entries of a list: the count on line 1, then the first count lines, without their CR.
entries() {
  tr -d '\r' <"$1" | awk 'NR == 1 { count = $1 + 0; next } NR <= count + 1'
}
name=$(tr -d '\r' <"$work/out" | sed -n 's/^NAME: //p')
[[ $(wc -l <<<"$name") == 1 && $name == *', '* ]] ||
  fail "no one sheet line 'NAME: LAST, FIRST' in the output:
$(cat "$work/out")"
last=${name%%, *}
first=${name#*, }
entries "$lists/lastname.lst" | grep -qxF -- "$last" || fail "last name '$last' is no entry of lastname.lst"
entries "$lists/guyname.lst" | grep -qxF -- "$first" || fail "first name '$first' is no entry of guyname.lst"
echo "test_deb.sh: the installed package played a sheet for $first $last"

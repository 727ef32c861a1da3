#!/usr/bin/env bash
# The manual page as `man` shows it lists every option of --help, with its value, and no other.
# Usage: check_manpage.sh GAME MANPAGE
set -euo pipefail
game=$1 page=$2
fail() { echo "check_manpage: $*" >&2; exit 1; }
# "--seed N" and "--headless" as --help shows them, one per line.
help_options=$("$game" --help | sed -n 's/^  \(--[a-z-]*\( [A-Z][A-Za-z]*\)\?\)\( .*\)\?$/\1/p')
[[ -n $help_options ]] || fail "--help lists no options"
shown=$(MANWIDTH=100 LC_ALL=C.UTF-8 man --no-hyphenation --no-justification -l "$page" 2>&1) || fail "man cannot show $page: $shown"
# The options section, each option's first line: "       --seed N", or "       --at S the time of..."
# where the text fits beside it (values are capitalised, texts are not).
options=$(printf '%s\n' "$shown" | sed -n '/^OPTIONS/,/^[A-Z]/p' | sed -n 's/^       \(--[a-z-]*\( [A-Z][A-Za-z]*\)\?\)\( .*\)\?$/\1/p')
missing=$(comm -23 <(sort <<<"$help_options") <(sort <<<"$options"))
extra=$(comm -13 <(sort <<<"$help_options") <(sort <<<"$options"))
[[ -z $missing ]] || fail "--help options the manual page does not show: $(echo $missing)"
[[ -z $extra ]] || fail "manual page options that --help does not list: $(echo $extra)"
synopsis=$(printf '%s\n' "$shown" | sed -n '/^SYNOPSIS/,/^DESCRIPTION/p')
while read -r flag _; do
  grep -qF -- "[$flag" <<<"$synopsis" || fail "the synopsis lacks $flag"
done <<<"$help_options"
echo "check_manpage: $(wc -l <<<"$help_options") options, in --help and the manual page alike"

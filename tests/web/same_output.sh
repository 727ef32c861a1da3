#!/usr/bin/env bash
# Runs the native game and the game built for node with the same arguments and fails unless both
# print the same standard output, line for line, and exit with the same code. Each run gets its
# own fresh save file beside the other.
# Usage: same_output.sh NATIVE_GAME NODE_GAME_JS WORK_DIR [game arguments...]
set -uo pipefail
native=$1 node_game=$2 work=$3
shift 3
if [[ ! -x "$native" ]]; then
  echo "same_output: no native game at $native (build the ci preset first, or set SD_NATIVE_GAME)" >&2
  exit 1
fi
mkdir -p "$work"
node_cmd=(node --no-experimental-fetch "$node_game")
"$native" "$@" --save "$work/native.db" --fresh-save >"$work/native.out" 2>"$work/native.err"
native_rc=$?
"${node_cmd[@]}" "$@" --save "$work/node.db" --fresh-save >"$work/node.out" 2>"$work/node.err"
node_rc=$?
status=0
if ! diff -u --label native "$work/native.out" --label node "$work/node.out" >"$work/diff.txt"; then
  echo "same_output: standard output differs ($(grep -c '^[-+][^-+]' "$work/diff.txt") lines); first differences:"
  head -n 40 "$work/diff.txt"
  status=1
fi
if ((native_rc != node_rc)); then
  echo "same_output: exit codes differ: native $native_rc, node $node_rc"
  tail -n 5 "$work/node.err"
  status=1
fi
if ((status == 0)); then
  echo "same_output: $(wc -l <"$work/native.out") lines alike, exit code $native_rc"
fi
exit $status

#!/usr/bin/env bash
# Runs the editor test program on a virtual display of its own: tests/editor/own-display.sh PROGRAM [ARGS...]
# Editor tests move the pointer and take the keyboard focus, so tests that share a display must
# take turns; with one display each, CTest can run them side by side.
set -euo pipefail

work=$(mktemp -d "${TMPDIR:-/tmp}/quorvane-display-XXXXXX")
mkfifo "$work/number"

# Xvfb picks a free display number itself and writes it once it accepts clients, so
# concurrent starts never race for the same number.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/number" >"$work/xvfb.log" 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT

number=""
read -r -t 30 number <"$work/number" || true
if [ -z "$number" ]; then
  echo "own-display: Xvfb did not start" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi

status=0
DISPLAY=":$number" "$@" || status=$?
exit "$status"

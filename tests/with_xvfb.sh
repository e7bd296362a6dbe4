#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Runs a command with an X server of its own (1024x768, 24 bits), ended after it:
#
#   with_xvfb.sh COMMAND [ARG...]
#
# Xvfb picks a free display itself (-displayfd) and names it once it accepts clients.
# xvfb-run -a guesses a free number instead: two started at once on a busy machine
# (another test, another checkout's run) can both take :99, and the second one's
# command then runs on the first one's server and loses its display when that ends.
set -u
dir=$(mktemp -d /tmp/with-xvfb.XXXXXX)
mkfifo "$dir/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$dir/display" 2>/dev/null &
xvfb=$!
number=""
read -r number <"$dir/display"
rm -rf "$dir"
if [ -z "$number" ]; then
    echo "with_xvfb: Xvfb did not start" >&2
    exit 1
fi
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null' EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
DISPLAY=:$number "$@"

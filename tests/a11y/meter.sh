#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# The image-size meter as a screen reader reads it: Pellion runs with the
# accessibility bridge loaded, a folder of 3 GB (a sparse file) is chosen through the
# real folder dialog with xdotool, and meter_reader.py reads the meter from another
# process over the accessibility bus. SIGTERM then ends Pellion, which must say
# nothing, above all no GLib CRITICAL.
# Run under a display and a private session bus:
#   with_xvfb.sh dbus-run-session -- sh meter.sh PELLION
set -u
pellion=$1
here=$(cd "$(dirname "$0")" && pwd)
D=$(mktemp -d)
trap 'kill $launcher $app 2>/dev/null; rm -rf "$D"' EXIT
mkdir -p "$D/src" "$D/.local/share"  # the chooser records what was chosen there
truncate -s 3000000000 "$D/src/film.bin"
cp "$pellion" "$D/Pellion"  # its settings file goes next to it

/usr/libexec/at-spi-bus-launcher --launch-immediately &
launcher=$!
gdbus wait --session --timeout 30 org.a11y.Bus || { echo "no accessibility bus"; exit 1; }
GTK_MODULES=gail:atk-bridge HOME="$D" "$D/Pellion" > "$D/pellion.log" 2>&1 &
app=$!

failed=0
window=$(xdotool search --sync --onlyvisible --pid $app --name '^Pellion' | head -1)
# The folder button's middle; "/" opens the chooser's location entry, ctrl+a makes
# the path replace it. xdotool's "type" swallows every later argument: one call each.
xdotool mousemove --window "$window" 62 18 click 1
dialog=$(timeout 30 xdotool search --sync --onlyvisible --pid $app --name '^Select your source directory$' | head -1)
[ -n "$dialog" ] || { echo "no folder dialog"; failed=1; }
xdotool windowfocus --sync "$dialog" type "/"
xdotool key ctrl+a type --delay 10 "$D/src"
xdotool key Return

timeout 60 /usr/bin/python3 "$here/meter_reader.py" > "$D/read.log" 2>&1 || failed=1
kill -TERM $app
wait $app
status=$?

expected="role level bar
name Image size
description Estimated image size: about 2.8 GiB, 63 % of a DVD±R"
if [ "$(cat "$D/read.log")" != "$expected" ]; then
  echo "the screen reader read:"; cat "$D/read.log"; echo "expected:"; echo "$expected"; failed=1
fi
if [ $status -ne 143 ] || [ -s "$D/pellion.log" ]; then
  echo "Pellion exited with $status and said:"; cat "$D/pellion.log"; failed=1
fi
exit $failed

#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# The progress bar as a screen reader reads it during a real build: Pellion runs a
# job in its window with the accessibility bridge loaded, a stand-in mkisofs prints
# 5 %, 42 % and its closing line, each on cue, then makes a real image of the folder;
# progress_reader.py reads the bar from another process over the accessibility bus. Pellion must say nothing, above
# all no GLib CRITICAL.
# Run under a display and a private session bus:
#   xvfb-run -a dbus-run-session -- sh progress_bar.sh PELLION
set -u
pellion=$1
here=$(cd "$(dirname "$0")" && pwd)
D=$(mktemp -d)
trap 'kill $launcher 2>/dev/null; rm -rf "$D"' EXIT
mkdir "$D/bin" "$D/src" "$D/out"
echo a > "$D/src/a.txt"
cp "$pellion" "$D/Pellion"  # its settings file goes next to it
cat > "$D/bin/mkisofs" <<EOS
#!/bin/sh
cue() { while [ ! -e "$D/passed-\$1" ]; do sleep 0.02; done; }
out=; prev=; for a; do [ "\$prev" = -o ] && out=\$a; prev=\$a; done
cue start
echo " 5.00% done, estimate finish Thu Dec 17 23:50:13 2026"; cue 5
echo " 42.00% done, estimate finish Thu Dec 17 23:50:13 2026"; cue 42
echo "Total translation table size: 2048"; cue 100
# A real image of the folder where Pellion asked for it: Pellion reads it back.
xorrisofs -quiet -r -J -o "\$out" "$D/src"
EOS
chmod +x "$D/bin/mkisofs"

/usr/libexec/at-spi-bus-launcher --launch-immediately &
launcher=$!
gdbus wait --session --timeout 30 org.a11y.Bus || { echo "no accessibility bus"; exit 1; }
PATH="$D/bin:$PATH" GTK_MODULES=gail:atk-bridge HOME="$D" \
  "$D/Pellion" "$D/src" "$D/out/job.iso" L 1 1 1 UTF-8 > "$D/pellion.log" 2>&1 &
job=$!
timeout 120 /usr/bin/python3 "$here/progress_reader.py" "$D" > "$D/read.log" 2>&1
reader=$?
[ $reader -eq 0 ] || kill $job  # the stand-in waits for a cue that will not come
wait $job
status=$?

expected="name Progress
before value 0 min 0 max 100
value 5 min 0 max 100 description 5 %
value 42 min 0 max 100 description 42 %
value 100 min 0 max 100 description 100 %"
failed=0
if [ $reader -ne 0 ] || [ "$(cat "$D/read.log")" != "$expected" ]; then
  echo "the screen reader read:"; cat "$D/read.log"; echo "expected:"; echo "$expected"; failed=1
fi
if [ $status -ne 0 ] || [ -s "$D/pellion.log" ]; then
  echo "Pellion exited with $status and said:"; cat "$D/pellion.log"; failed=1
fi
exit $failed

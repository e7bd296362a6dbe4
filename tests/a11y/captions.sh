#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Every caption shown whole, as a screen reader finds it: for each shipped language and
# C, at 96 and 144 dpi, Pellion starts in its compact and its jobs layout with the
# accessibility bridge loaded, and captions_reader.py checks from another process the
# main window, the charset window and a question box. Pellion must say nothing, above
# all no GLib CRITICAL. And a caption too long for its button, from the catalogues of
# LONG_LOCALEDIR, must be found cut.
# Run under a display of its own and a private session bus:
#   with_xvfb.sh dbus-run-session -- sh captions.sh PELLION LOCALEDIR LONG_LOCALEDIR
set -u
pellion=$1
localedir=$2
long_localedir=$3
here=$(cd "$(dirname "$0")" && pwd)
D=$(mktemp -d)
trap 'kill $launcher $app 2>/dev/null; rm -rf "$D"' EXIT
mkdir -p "$D/.local/share"
mkdir -p "$D/src" "$D/.config/gtk-2.0"
echo a > "$D/src/a.txt"
echo notes > "$D/notes.txt"  # no image: to be asked about
# The file choosers open with their location entry, for the reader to type in.
printf '[Filechooser Settings]\nLocationMode=filename-entry\n' > "$D/.config/gtk-2.0/gtkfilechooser.ini"
cp "$pellion" "$D/Pellion"  # its settings file goes next to it

/usr/libexec/at-spi-bus-launcher --launch-immediately &
launcher=$!
app=
gdbus wait --session --timeout 30 org.a11y.Bus || { echo "no accessibility bus"; exit 1; }

failed=0
# One run of Pellion: the layout, the window the reader checks, the language, its
# catalogues, and what the reader must find: "whole" or the caption it finds cut.
check() {
  jobs=$1 window=$2 locale=$3 language=$4 catalogues=$5 expected=$6
  printf '[Settings]\nEnableJobs=%s\nCloseWhenDone=0\n' "$jobs" > "$D/PellionSettings.ini"
  LC_ALL=$locale PELLION_LOCALEDIR=$catalogues GTK_MODULES=gail:atk-bridge HOME="$D" \
    "$D/Pellion" > "$D/pellion.log" 2>&1 &
  app=$!
  if timeout 60 /usr/bin/python3 "$here/captions_reader.py" "$window" "$language" "$catalogues" "$D/src" "$D/notes.txt" \
       > "$D/read.log" 2>&1; then
    found=whole
  else
    found=$(sed -n "s/^push button '\(.*\)': its text .* runs out of .*/\1/p" "$D/read.log" | head -1)
  fi
  if [ "$found" != "$expected" ]; then
    echo "$dpi dpi, $locale, jobs=$jobs, $window: expected $expected, the reader found:"; cat "$D/read.log"; failed=1
  fi
  if [ "$found" != whole ]; then
    kill -KILL $app  # a box left open would not let SIGTERM end it
    wait $app 2>/dev/null
    return
  fi
  kill -TERM $app
  wait $app 2>/dev/null
  status=$?
  if [ $status -ne 143 ] || [ -s "$D/pellion.log" ]; then
    echo "$dpi dpi, $locale, jobs=$jobs, $window: Pellion exited with $status and said:"; cat "$D/pellion.log"; failed=1
  fi
}

for dpi in 96 144; do
  echo "Xft.dpi: $dpi" | xrdb -merge
  for pair in C:C de_DE.UTF-8:de fr_FR.UTF-8:fr es_ES.UTF-8:es; do
    locale=${pair%:*} language=${pair#*:}
    check 0 main "$locale" "$language" "$localedir" whole
    check 1 main "$locale" "$language" "$localedir" whole
    check 1 charsets "$locale" "$language" "$localedir" whole
    check 0 question "$locale" "$language" "$localedir" whole
  done
  check 0 main de_DE.UTF-8 de "$long_localedir" "Einen Quellordner auswählen und laden"
done
exit $failed

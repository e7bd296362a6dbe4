#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# The two layers as the build keeps them: the widget-free core (src/core) includes
# nothing of the toolkit and no header from outside its folder, and what links only
# the core (its tests) links no toolkit library; the job without a display does not
# reach into the window.
#
#   layers.sh SOURCE_DIR BUILD_DIR
set -u

if [ $# -ne 2 ]; then
    echo "usage: $0 SOURCE_DIR BUILD_DIR" >&2
    exit 2
fi
SOURCE=$1
BUILD=$2
FAILURES=0

fail() {
    echo "FAIL: $*"
    FAILURES=$((FAILURES + 1))
}

core_files=$(cd "$SOURCE/src/core" && ls ./*.h ./*.cc | sed 's|^\./||')
[ -n "$core_files" ] || fail "no sources in $SOURCE/src/core"

for f in $core_files; do
    # <gtkmm.h>, <gtk/gtk.h>, <gdk/gdk.h>, <gdkmm/...>, <libnotify/...>: the toolkit.
    if grep -En '^[[:space:]]*#[[:space:]]*include[[:space:]]*<(gtkmm|gtk|gdk|gdkmm|atk|libnotify)[/.]' \
            "$SOURCE/src/core/$f" >/dev/null; then
        fail "src/core/$f includes a toolkit header"
    fi
    # A quoted header is one of the core's own (buildconfig.h is made from the core's
    # buildconfig.h.in).
    for header in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$SOURCE/src/core/$f"); do
        [ -f "$SOURCE/src/core/$header" ] || [ -f "$SOURCE/src/core/$header.in" ] ||
            fail "src/core/$f includes \"$header\", which is not in src/core"
    done
done

# The job that runs without a display builds through the core alone.
if grep -n '#include "unitmain.h"' "$SOURCE/src/jobmode.cc" "$SOURCE/src/jobmode.h" >/dev/null; then
    fail "jobmode reaches into the window (unitmain.h)"
fi

# The core's own flags, and the link lines of programs that link only the core.
flags="$BUILD/CMakeFiles/pellion_core.dir/flags.make"
[ -f "$flags" ] || fail "no $flags: is $BUILD a build folder of this source?"
if [ -f "$flags" ] && grep -Eq 'gtkmm|gtk-2\.0|gdk-pixbuf|libnotify' "$flags"; then
    fail "pellion_core is compiled with the toolkit's include folders"
fi
linked=0
for link in "$BUILD"/tests/CMakeFiles/unit_*.dir/link.txt; do
    [ -f "$link" ] || continue
    grep -q 'libpellion_window' "$link" && continue  # a test of the window's helpers
    linked=$((linked + 1))
    if grep -Eq 'gtkmm|gtk-x11|gdk-x11|libnotify' "$link"; then
        fail "$(basename "$(dirname "$link")" .dir) links only the core, yet links the toolkit"
    fi
done
[ $linked -gt 5 ] || fail "only $linked programs link the core alone"

if [ $FAILURES -gt 0 ]; then
    echo "$FAILURES failure(s)"
    exit 1
fi
echo "layers: the core stands alone ($linked programs link only the core)"

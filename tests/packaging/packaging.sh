#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Packaging checks: every source file carries the licence line; the Debian package
# built from this build folder passes lintian, its AppStream metadata and desktop
# entry pass their validators, and its manual page renders without a warning.
#
#   packaging.sh SOURCE_DIR BUILD_DIR
set -u

if [ $# -ne 2 ]; then
    echo "usage: $0 SOURCE_DIR BUILD_DIR" >&2
    exit 2
fi
SOURCE=$1
BUILD=$2
SPDX_LINE='SPDX-License-Identifier: GPL-2.0-or-later'
FAILURES=0

fail() {
    echo "FAIL: $*"
    FAILURES=$((FAILURES + 1))
}

D=$(mktemp -d /tmp/pellion-packaging.XXXXXX)
trap 'rm -rf "$D"' EXIT
trap 'exit 130' INT TERM

# ---- the licence line ----

# A source file of ours: code, build and script files, and anything that starts with
# "#!". Data files (test fixtures) are not sources.
is_source() {
    case $1 in
        *.cc | *.cpp | *.h | *.h.in | *.sh | *.cmake | *.supp | */CMakeLists.txt) return 0 ;;
    esac
    [ "$(head -c 2 "$1")" = '#!' ]
}

# The licence line is the first line, or the second after a "#!" line, in the
# file's own comment syntax.
has_licence_line() {
    first=$(sed -n 1p "$1")
    case $first in
        '#!'*) line=$(sed -n 2p "$1") ;;
        *) line=$first ;;
    esac
    case $line in
        "// $SPDX_LINE" | "# $SPDX_LINE") return 0 ;;
    esac
    return 1
}

checked=0
for f in $(cd "$SOURCE" && find src tests bench tools scripts cmake .ci -type f 2>/dev/null;
           cd "$SOURCE" && ls CMakeLists.txt resources/*.sh); do
    is_source "$SOURCE/$f" || continue
    checked=$((checked + 1))
    has_licence_line "$SOURCE/$f" || fail "$f does not start with the line '$SPDX_LINE'"
done
[ $checked -gt 50 ] || fail "only $checked source files found under $SOURCE"

# ---- the Debian package ----

(cd "$BUILD" && cpack -G DEB -B "$D/cpack") >"$D/cpack.log" 2>&1 ||
    { cat "$D/cpack.log"; fail "cpack could not build the package"; exit 1; }
DEB=$(ls "$D"/cpack/pellion_*.deb)
echo "built $(basename "$DEB")"

# lintian's own exit status counts only errors by default.
lintian --fail-on error,warning --display-info --tag-display-limit 0 "$DEB" >"$D/lintian.log" 2>&1
status=$?
grep -v '^running with root privileges' "$D/lintian.log"
[ $status -eq 0 ] || fail "lintian reports errors or warnings"

# A bootable image's packages are recommended: Pellion builds plain images without them.
recommends=$(dpkg-deb -f "$DEB" Recommends)
for p in isolinux syslinux-utils grub-pc-bin grub-efi-amd64-bin mtools; do
    echo "$recommends" | grep -qw "$p" || fail "the package does not recommend $p: $recommends"
    dpkg-deb -f "$DEB" Depends | grep -qw "$p" && fail "the package depends on $p, which it only recommends"
done

mkdir "$D/root"
dpkg-deb -x "$DEB" "$D/root"
contents=$(cd "$D/root" && find . ! -type d | sort)

# The AppStream id and the desktop entry's name are one, set when configuring.
APP_ID=$(sed -n 's/^PELLION_APP_ID:STRING=//p' "$BUILD/CMakeCache.txt")
for f in ./usr/bin/Pellion ./usr/bin/pellion ./usr/share/man/man1/pellion.1.gz \
         ./usr/share/man/man1/Pellion.1.gz ./usr/share/doc/pellion/copyright \
         ./usr/share/doc/pellion/changelog.gz ./usr/share/metainfo/$APP_ID.metainfo.xml \
         ./usr/share/applications/$APP_ID.desktop; do
    echo "$contents" | grep -qxF "$f" || fail "the package lacks $f"
done
# Every language of po/LINGUAS, as gettext looks it up: by the program's domain.
for lang in $(grep -v '^#' "$SOURCE/po/LINGUAS"); do
    echo "$contents" | grep -qxF "./usr/share/locale/$lang/LC_MESSAGES/pellion.mo" ||
        fail "the package lacks the $lang catalogue: $(echo "$contents" | grep locale)"
    grep -q "^Comment\\[$lang\\]=" "$D/root/usr/share/applications/$APP_ID.desktop" ||
        fail "the desktop entry has no $lang comment"
    grep -q "<summary xml:lang=\"$lang\">" "$D/root/usr/share/metainfo/$APP_ID.metainfo.xml" ||
        fail "the metainfo file has no $lang summary"
done
echo "$contents" | grep -q 'INSTALL' && fail "the package ships installation notes: $contents"

appstreamcli validate --no-net "$D/root/usr/share/metainfo/$APP_ID.metainfo.xml" >"$D/appstream.log" 2>&1
status=$?
cat "$D/appstream.log"
[ $status -eq 0 ] && ! grep -q '^[EW]:' "$D/appstream.log" || fail "appstreamcli reports errors or warnings"

# desktop-file-validate says nothing about a clean entry, and ends 0 on warnings.
out=$(desktop-file-validate "$D/root/usr/share/applications/$APP_ID.desktop" 2>&1)
[ $? -eq 0 ] && [ -z "$out" ] || fail "desktop-file-validate: $out"

# Both names of the manual page render, without a warning from groff or man.
for page in pellion Pellion; do
    out=$(MANWIDTH=80 man --warnings -l "$D/root/usr/share/man/man1/$page.1.gz" 2>&1 >"$D/$page.txt")
    [ -z "$out" ] || fail "man $page: $out"
    grep -q 'EXIT STATUS' "$D/$page.txt" || fail "man $page rendered no page: $(head -c 300 "$D/$page.txt")"
done

if [ $FAILURES -gt 0 ]; then
    echo "$FAILURES packaging check(s) failed"
    exit 1
fi
echo "packaging checks passed ($checked source files)"

#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# The translations as they are kept: the template in po/ is what the sources make of
# it today (target "pot" would change nothing), and every language of po/LINGUAS is
# whole against it: no message untranslated or fuzzy, and msgfmt --check clean.
#
#   po.sh SOURCE_DIR XGETTEXT METAINFO_ITS VERSION
set -u

if [ $# -ne 4 ]; then
    echo "usage: $0 SOURCE_DIR XGETTEXT METAINFO_ITS VERSION" >&2
    exit 2
fi
SOURCE=$1
FAILURES=0

fail() {
    echo "FAIL: $*"
    FAILURES=$((FAILURES + 1))
}

D=$(mktemp -d /tmp/pellion-po.XXXXXX)
trap 'rm -rf "$D"' EXIT
trap 'exit 130' INT TERM

# makepot.cmake keeps a template that differs only in its date: the copy is then
# left byte for byte as it was.
cp "$SOURCE/po/pellion.pot" "$D/pellion.pot"
cmake -DXGETTEXT="$2" -DSOURCE_DIR="$SOURCE" -DMETAINFO_ITS="$3" -DVERSION="$4" -DOUTPUT="$D/pellion.pot" \
      -P "$SOURCE/po/makepot.cmake" || fail "makepot.cmake failed"
cmp -s "$SOURCE/po/pellion.pot" "$D/pellion.pot" ||
    fail "po/pellion.pot is not what the sources make; run the target pot: $(diff "$SOURCE/po/pellion.pot" "$D/pellion.pot" | head -20)"

for lang in $(grep -v '^#' "$SOURCE/po/LINGUAS"); do
    msgmerge --quiet --no-fuzzy-matching -o "$D/$lang.po" "$SOURCE/po/$lang.po" "$D/pellion.pot" ||
        { fail "msgmerge failed on $lang.po"; continue; }
    stats=$(LC_ALL=C msgfmt --check --statistics -o /dev/null "$D/$lang.po" 2>&1)
    [ $? -eq 0 ] || fail "msgfmt --check on $lang.po: $stats"
    echo "$lang: $stats"
    case $stats in
        *untranslated* | *fuzzy* | *warning* | *error*) fail "$lang.po is not complete: $stats" ;;
        *" translated message"*) ;;
        *) fail "$lang.po: $stats" ;;
    esac
done

if [ $FAILURES -gt 0 ]; then
    echo "$FAILURES translation check(s) failed"
    exit 1
fi
echo "translation checks passed"

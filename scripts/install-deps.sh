#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs the Debian packages that building, running and testing Pellion need.
# Only what is missing is installed, so a second run costs seconds.
# Works as root, or through sudo for another user. With --tests it also installs what
# only the tests use.
set -eu

PACKAGES="
g++ cmake make pkg-config
libgtkmm-2.4-dev libfontconfig-dev
googletest libgtest-dev
xvfb xauth x11-utils x11-xserver-utils xdotool imagemagick procps libgail-common
genisoimage xorriso 7zip
libyaml-dev libisofs-dev libssl-dev
isolinux syslinux-common syslinux-utils grub-pc-bin grub-efi-amd64-bin grub-common mtools dosfstools
dbus notification-daemon
at-spi2-core libatk-adaptor python3-pyatspi openbox
xdg-utils git
dpkg-dev file lintian appstream desktop-file-utils man-db groff-base
gettext locales
"
# cloud-init checks seeds the way the guest will; the tests only ask its schema check.
# QEMU and its UEFI firmware boot the images the tests build.
# FUSE serves the scan benchmark's slow disk.
TEST_PACKAGES="cloud-init qemu-system-x86 ovmf fuse python3-fusepy"
[ "${1:-}" = "--tests" ] && PACKAGES="$PACKAGES $TEST_PACKAGES"

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

# The locales the tests speak in: German, French and Spanish, and German in Latin-1,
# where GTK 2 must still get UTF-8. As locale -a names them: small letters, no "-".
LOCALES="de_DE:UTF-8 fr_FR:UTF-8 es_ES:UTF-8 de_DE:ISO-8859-1"
missing_locales=""
if [ "${1:-}" = "--tests" ]; then
    for l in $LOCALES; do
        name="${l%%:*}.$(echo "${l#*:}" | tr 'A-Z' 'a-z' | tr -d '-')"
        locale -a 2>/dev/null | grep -qx "$name" || missing_locales="$missing_locales $l"
    done
fi
[ -z "$missing" ] && [ -z "$missing_locales" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    as_root=""
elif command -v sudo >/dev/null 2>&1; then
    as_root="sudo"
else
    echo "install-deps: run as root (or install sudo) to install:$missing" >&2
    exit 1
fi

export DEBIAN_FRONTEND=noninteractive
# cloud-init would otherwise run at the next boot of this machine; this file keeps it off.
case "$missing" in
*cloud-init*) $as_root mkdir -p /etc/cloud && $as_root touch /etc/cloud/cloud-init.disabled ;;
esac
if [ -n "$missing" ]; then
    # A bare machine has no package lists yet.
    $as_root apt-get update -q
    $as_root apt-get install -y -q --no-install-recommends $missing
fi
for l in $missing_locales; do
    $as_root localedef -i "${l%%:*}" -f "${l#*:}" "${l%%:*}.${l#*:}"
done

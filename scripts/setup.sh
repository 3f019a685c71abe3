#!/bin/sh
# Installs the Debian packages Quillbind needs to build, test and run.
# Uses sudo when not run as root; installs only what is missing.
set -eu

PACKAGES="build-essential cmake pkg-config libgtest-dev libbenchmark-dev zlib1g-dev libbz2-dev
libgtk-3-dev libwebkit2gtk-4.1-dev xvfb xauth binutils python3
dpkg-dev desktop-file-utils appstream libxml2-utils shared-mime-info libglib2.0-bin
librsvg2-bin mandoc groff man-db
clang libclang-rt-14-dev clang-format"

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
echo "setup: installing$missing" >&2
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing >/dev/null

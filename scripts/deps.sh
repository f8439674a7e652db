#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes sure the Debian packages Kadrix builds with are installed.
# As root, installs whatever is missing; otherwise prints the one command to run.
# Usage: scripts/deps.sh [run|test|bench]
set -euo pipefail
what=${1:-test}
pkgs=(cmake g++ make pkg-config qt6-base-dev qt6-qpa-plugins qt6-translations-l10n libgl-dev libjpeg62-turbo-dev
  libsodium-dev fonts-dejavu-core)
case "$what" in
  # The validators of the desktop entry, the metainfo, the file type and the
  # manual pages; the Debian package's tools and its checker.
  test) pkgs+=(libgtest-dev libgmock-dev clang-format desktop-file-utils appstream shared-mime-info man-db
    dpkg-dev file lintian) ;;
  # The peers the benchmarks measure against: zlib, OpenSSL, djpeg.
  bench) pkgs+=(libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev libssl-dev libjpeg-turbo-progs) ;;
  run) ;;
esac
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "Missing Debian packages. Run:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi

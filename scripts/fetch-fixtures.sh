#!/usr/bin/env bash
# Fetches Debian's signed EFI binaries, which the signature tests verify
# against osslsigncode when they are present, into a cache folder outside
# the tree (ZUN_FIXTURES, else ~/.cache/zun-fixtures). Each package is
# downloaded and unpacked once; one that cannot be had is reported and
# skipped, so a missing mirror never fails the build.
set -uo pipefail
dir=${ZUN_FIXTURES:-$HOME/.cache/zun-fixtures}
packages=(shim-signed shim-helpers-amd64-signed grub-efi-amd64-signed fwupd-amd64-signed)
mkdir -p "$dir/debs" "$dir/root" || { echo "fetch-fixtures: cannot create $dir" >&2; exit 0; }
cd "$dir/debs" || exit 0
for package in "${packages[@]}"; do
  if [ -e "$dir/root/.$package.unpacked" ]; then
    continue
  fi
  if ! ls "$package"_*.deb >/dev/null 2>&1; then
    apt-get download -q "$package" >/dev/null 2>&1 ||
      { echo "fetch-fixtures: $package could not be downloaded; its files are skipped" >&2; continue; }
  fi
  deb=$(ls "$package"_*.deb | head -n 1)
  if dpkg-deb -x "$deb" "$dir/root"; then
    touch "$dir/root/.$package.unpacked"
  else
    echo "fetch-fixtures: $deb could not be unpacked" >&2
  fi
done
exit 0

#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need (sudo when not root).
set -euo pipefail
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
packages=(
  build-essential cmake ninja-build pkg-config binutils
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libboost-dev libtinyxml-dev libssl-dev libsqlite3-dev libcurl4-openssl-dev
  libspdlog-dev nlohmann-json3-dev rapidjson-dev tzdata
  clang libfuzzer-14-dev libclang-rt-14-dev libprotobuf-dev protobuf-compiler
  libtinyxml2-dev libpugixml-dev libtbb-dev valgrind
  libical-dev libgrpc++-dev protobuf-compiler-grpc
  dnsmasq-base iproute2 python3 libidn-dev libc-ares-dev
  openssl nettle-dev sqlite3 liblmdb-dev
  libldap-dev libldap-2.5-0 slapd ldap-utils libnss-wrapper
  osslsigncode gcc-mingw-w64-i686 gcc-mingw-w64-x86-64 ca-certificates
  binutils-mingw-w64-i686 binutils-mingw-w64-x86-64
  liburiparser-dev
  gcab wixl libgsf-1-dev
  libsystemd-dev dbus-daemon python3-dbusmock
  libmagic-dev file imagemagick 7zip flac vorbis-tools groff bzip2
  openjdk-17-jdk-headless
  ffmpeg pstoedit nginx libnginx-mod-rtmp rtmpdump tinyproxy-bin squid
  duktape-dev libpsl-dev publicsuffix libpacparser-dev
  flex bison libjs-jquery libjs-underscore
  zip unzip
)
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
# The directory tests start slapd servers of their own on loopback, the RTMP
# and HTTP tests nginx servers and the proxy tests squid: slapd gets no
# database of its own, and none of these services is started by the
# installation (a policy that refuses them, only while none is in place).
echo "slapd slapd/no_configuration boolean true" | $sudo debconf-set-selections
policy=/usr/sbin/policy-rc.d
if [ ! -e "$policy" ]; then
  printf '#!/bin/sh\ncase "$1" in slapd|nginx|squid) exit 101;; esac\nexit 0\n' | $sudo tee "$policy" >/dev/null
  $sudo chmod 755 "$policy"
  trap '$sudo rm -f "$policy"' EXIT
fi
$sudo apt-get install -y -q --no-install-recommends "${packages[@]}"

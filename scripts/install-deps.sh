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
  openssl nettle-dev
)
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${packages[@]}"

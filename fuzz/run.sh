#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, ASan, UBSan) and runs each
# (the binary deserializer, the remoting stubs, the DNS answer reader, the
# host-name conversions) for N seconds (default 60) from its seed corpus.
# Exits non-zero on any finding; the crashing input is left in
# build/fuzz/artifacts/.
#
#   fuzz/run.sh [SECONDS]
#
# Needs clang and Debian's libfuzzer-14-dev / libclang-rt-14-dev.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
build="build/fuzz"
cxx="$(command -v clang++-14 || command -v clang++ || true)"
if [ -z "$cxx" ]; then
  echo "fuzz/run.sh: clang++ is not installed" >&2
  exit 2
fi
cc="$(command -v clang-14 || command -v clang)"

cmake -S . -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
  -DZUN_BUILD_FUZZERS=ON -DZUN_BUILD_TESTS=OFF -DZUN_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_MODULE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$build" --target binary_deserialize_fuzzer make_binary_corpus \
  remoting_stub_fuzzer make_remoting_corpus dns_answer_fuzzer host_name_to_unicode_fuzzer \
  make_dns_corpus -j "$(nproc)"

# Seeds: the committed ones and freshly written ones; new inputs the run finds
# go to a scratch corpus, so the committed folder stays as it is.
seeds="$build/corpus-seeds"
work="$build/corpus-work"
artifacts="$build/artifacts"
rm -rf "$seeds" "$artifacts"
mkdir -p "$seeds" "$work" "$artifacts"
"$build/bin/make_binary_corpus" "$seeds"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
"$build/bin/binary_deserialize_fuzzer" "$work" "$seeds" fuzz/corpus/binary \
  -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$artifacts/" -print_final_stats=1

remoting_seeds="$build/remoting-seeds"
remoting_work="$build/remoting-work"
rm -rf "$remoting_seeds"
mkdir -p "$remoting_seeds" "$remoting_work"
"$build/bin/make_remoting_corpus" "$remoting_seeds"
"$build/bin/remoting_stub_fuzzer" "$remoting_work" "$remoting_seeds" \
  -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$artifacts/" -print_final_stats=1

dns_seeds="$build/dns-seeds"
names_seeds="$build/names-seeds"
dns_work="$build/dns-work"
names_work="$build/names-work"
rm -rf "$dns_seeds" "$names_seeds"
mkdir -p "$dns_seeds" "$names_seeds" "$dns_work" "$names_work"
"$build/bin/make_dns_corpus" "$dns_seeds" "$names_seeds"
"$build/bin/dns_answer_fuzzer" "$dns_work" "$dns_seeds" \
  -max_total_time="$seconds" -max_len=513 -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$artifacts/" -print_final_stats=1
"$build/bin/host_name_to_unicode_fuzzer" "$names_work" "$names_seeds" \
  -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$artifacts/" -print_final_stats=1
echo "fuzz/run.sh: no finding in ${seconds}s per target"

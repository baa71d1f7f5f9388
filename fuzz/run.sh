#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, ASan, UBSan), writes their
# seed corpora and runs the targets side by side, one process per target and
# at most `nproc` at a time, each for N seconds (default 60): the binary
# deserializer, the remoting stubs, the DNS answer reader, the host-name
# conversions, the signature reader, the packed container reader, the URL
# normalizer, the URL parser, the proxy strings, the HTTP client's header
# function and its Proxy-Authenticate scan, the PAC engine, the version
# information loader, the category tree, the compound-file reader, the
# rtnetlink dump reader, the NetworkManager readers, the format recognizer, the
# format processors, the package processor, the catalog reader and the recognizer's media,
# container, text and script agents. Exits non-zero on any finding; the
# crashing input is left
# in build/fuzz/artifacts/<target>/, each target's output in
# build/fuzz/logs/<target>.log.
#
#   fuzz/run.sh [SECONDS]
#
# Needs clang and Debian's libfuzzer-14-dev / libclang-rt-14-dev; the
# signature reader's seeds also use openssl, osslsigncode and mingw.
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

# target | committed seeds (or -) | -max_len | further options (optional)
targets=(
  "binary_deserialize_fuzzer|fuzz/corpus/binary|4096"
  "remoting_stub_fuzzer|-|4096"
  "dns_answer_fuzzer|-|513"
  "host_name_to_unicode_fuzzer|-|4096"
  "pkcs7_fuzzer|-|65536"
  "packed_container_fuzzer|-|65536"
  "url_normalizer_fuzzer|fuzz/corpus/url|4096"
  "url_parser_fuzzer|-|4096"
  "proxy_strings_fuzzer|-|4096"
  "http_header_fuzzer|fuzz/corpus/http_headers|16384"
  "proxy_authenticate_fuzzer|fuzz/corpus/http_headers|4096"
  "pac_script_fuzzer|-|8192"
  "version_info_fuzzer|-|16384"
  "category_tree_fuzzer|-|65536"
  "compound_file_fuzzer|-|65536"
  "rtnetlink_dump_fuzzer|-|16384"
  "nm_readers_fuzzer|-|4096"
  "recognizer_fuzzer|fuzz/corpus/recognizer|8192"
  "format_processor_fuzzer|-|65536"
  "media_agents_fuzzer|-|65536|-malloc_limit_mb=64"
  "script_agents_fuzzer|-|16384|-malloc_limit_mb=64"
  "package_processor_fuzzer|fuzz/corpus/package|65536"
  "catalog_reader_fuzzer|fuzz/corpus/catalog|65536"
)
# A seed tool and the targets whose seed folders it writes, in that order.
seed_tools=(
  "make_binary_corpus binary_deserialize_fuzzer"
  "make_remoting_corpus remoting_stub_fuzzer"
  "make_dns_corpus dns_answer_fuzzer host_name_to_unicode_fuzzer"
  "make_pkcs7_corpus pkcs7_fuzzer"
  "make_packed_corpus packed_container_fuzzer"
  "make_version_corpus version_info_fuzzer"
  "make_category_tree_corpus category_tree_fuzzer"
  "make_compound_file_corpus compound_file_fuzzer"
  "make_recognizer_corpus recognizer_fuzzer"
  "make_format_corpus format_processor_fuzzer"
  "make_script_corpus script_agents_fuzzer"
)

cmake -S . -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
  -DZUN_BUILD_FUZZERS=ON -DZUN_BUILD_TESTS=OFF -DZUN_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_MODULE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
build_targets=()
for row in "${targets[@]}"; do build_targets+=("${row%%|*}"); done
for tool in "${seed_tools[@]}"; do build_targets+=("${tool%% *}"); done
cmake --build "$build" --target "${build_targets[@]}" -j "$(nproc)"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# Fresh seeds; new inputs a run finds go to a scratch corpus of its own
# (build/fuzz/work), so the committed folders stay as they are.
rm -rf "$build/seeds" "$build/artifacts"
mkdir -p "$build/logs"
for row in "${seed_tools[@]}"; do
  read -r -a words <<<"$row"
  tool="${words[0]}"
  dirs=()
  for target in "${words[@]:1}"; do
    dirs+=("$build/seeds/$target")
    mkdir -p "$build/seeds/$target"
  done
  "$build/bin/$tool" "${dirs[@]}"
done

fuzz_one() {
  local target="$1" committed="$2" max_len="$3" options="${4:-}"
  local corpora=("$build/work/$target" "$build/seeds/$target")
  [ "$committed" = "-" ] || corpora+=("$committed")
  # A target without a seed tool still gets its (empty) seed folder:
  # libFuzzer refuses to start on a corpus folder that does not exist.
  mkdir -p "$build/work/$target" "$build/seeds/$target" "$build/artifacts/$target"
  "$build/bin/$target" "${corpora[@]}" \
    -max_total_time="$seconds" -max_len="$max_len" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$build/artifacts/$target/" -print_final_stats=1 $options
}

declare -A running=()  # pid -> target
failed=()
# Waits for one target to end and says how it went.
reap() {
  local pid status=0
  wait -n -p pid || status=$?
  local target="${running[$pid]}"
  unset "running[$pid]"
  if [ "$status" -ne 0 ]; then
    failed+=("$target")
    echo "fuzz/run.sh: $target failed (status $status); the end of its output:" >&2
    tail -n 60 "$build/logs/$target.log" >&2
  else
    echo "fuzz/run.sh: $target: $(grep -m1 'stat::number_of_executed_units' "$build/logs/$target.log" || echo done)"
  fi
}

slots="$(nproc)"
for row in "${targets[@]}"; do
  IFS='|' read -r target committed max_len options <<<"$row"
  while [ "${#running[@]}" -ge "$slots" ]; do reap; done
  fuzz_one "$target" "$committed" "$max_len" "$options" >"$build/logs/$target.log" 2>&1 &
  running[$!]="$target"
done
while [ "${#running[@]}" -gt 0 ]; do reap; done

if [ "${#failed[@]}" -ne 0 ]; then
  echo "fuzz/run.sh: findings in ${failed[*]}; their inputs are in $build/artifacts/" >&2
  exit 1
fi
echo "fuzz/run.sh: no finding in ${seconds}s per target"

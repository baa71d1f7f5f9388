#!/usr/bin/env bash
# Builds the release preset and runs every side-by-side comparison of bench/,
# ours and the peer in the same process run, then prints one Markdown table:
# path, ours, peer, ratio (ours / peer for times; above 1 is slower).
#
#   bench/compare.sh [FILTER]      only rows whose path contains FILTER
#
# REPS (default 3) sets the repetitions, JOBS (default 6) the build's jobs;
# NO_BUILD=1 skips the build.
#
# Each pair runs REPS times (default 3), ours and the peer's repetitions
# interleaved at random, and the table gives the medians: a single run of a
# pair swings with the order of the two in the process (the second finds the
# heap the first left) and with whatever else the machine does. A pair marked
# `apart` runs each side in a process of its own (REPS processes a side, in
# turn), for benchmarks whose result depends on the heap the other side left,
# such as parsing and freeing 10 MB documents.
#
# Each row of `rows` below names a benchmark binary, the benchmark (regex) of
# ours, the benchmark of the peer, the figure compared: `time` (real time
# per iteration), `rate:COUNTER` (a throughput counter; the ratio is peer /
# ours, so above 1 is still slower) or `counter:NAME` (a counter where less is
# better, such as a lateness); whether both sides do the same work (`yes`, or
# `no: why`, a row kept as a reference only); and optionally `apart`.
#
# Beside each ratio the table gives the machine's 1-minute load average when
# the pair started, and "busy" when it was at least half the CPU count: the
# machine is shared, and a ratio from a busy run is worth less.
set -euo pipefail
cd "$(dirname "$0")/.."
filter="${1:-}"
reps="${REPS:-3}"
jobs="${JOBS:-6}"

# NO_BUILD=1 runs the binaries already built.
if [ -z "${NO_BUILD:-}" ]; then
  cmake --preset release >/dev/null
  cmake --build --preset release -j "$jobs" >/dev/null
fi
bin=build/release/bin
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cpus=$(nproc)

# path | binary | ours | peer | figure | like-for-like | [apart]
rows=(
  "format registry load, shipped file (pugixml into a map)|category_tree_bench|BM_Zun_LoadRegistry|BM_Pugixml_LoadRegistry|time|yes"
  "format registry LookupFullFormat (map lookup and copy)|category_tree_bench|BM_Zun_LookupFullFormat|BM_Map_LookupFullFormat|time|yes"
  "timer lateness, mean|timer_bench|BM_TimerLateness.*|BM_AsioSteadyTimerLateness/.*|counter:late_mean_us|yes"
  "timer lateness, p99|timer_bench|BM_TimerLateness.*|BM_AsioSteadyTimerLateness/.*|counter:late_p99_us|yes"
  "timer lateness, mean, ten due together (asio, same due times)|timer_bench|BM_TimerLateness.*|BM_AsioSteadyTimerLatenessWholeMs/.*|counter:late_mean_us|yes"
  "timer lateness, p99, ten due together (asio, same due times)|timer_bench|BM_TimerLateness.*|BM_AsioSteadyTimerLatenessWholeMs/.*|counter:late_p99_us|yes"
  "binary serialize, 30-field settings (protobuf 3.21)|serialization_bench|BM_Zun_Settings_Serialize|BM_Protobuf_Settings_Serialize|time|yes"
  "binary serialize, 10,000 small structures (protobuf 3.21)|serialization_bench|BM_Zun_Vector_Serialize|BM_Protobuf_Vector_Serialize|time|yes"
  "binary deserialize, 30-field settings (protobuf 3.21)|serialization_bench|BM_Zun_Settings_Deserialize|BM_Protobuf_Settings_Deserialize|time|yes"
  "binary deserialize, 10,000 small structures (protobuf 3.21)|serialization_bench|BM_Zun_Vector_Deserialize|BM_Protobuf_Vector_Deserialize|time|yes"
  "ThreadPool1 empty tasks, 1 producer (oneTBB arena enqueue)|threads_bench|BM_ThreadPool1Throughput/task_ns:0/real_time/threads:1|BM_TbbEnqueueThroughput/task_ns:0/real_time/threads:1|rate:items_per_second|yes"
  "ThreadPool1 empty tasks, 8 producers (oneTBB arena enqueue)|threads_bench|BM_ThreadPool1Throughput/task_ns:0/real_time/threads:8|BM_TbbEnqueueThroughput/task_ns:0/real_time/threads:8|rate:items_per_second|yes"
  "ThreadPool1 1 us tasks, 8 producers (oneTBB arena enqueue)|threads_bench|BM_ThreadPool1Throughput/task_ns:1000/real_time/threads:8|BM_TbbEnqueueThroughput/task_ns:1000/real_time/threads:8|rate:items_per_second|yes"
  "ThreadPool1 empty tasks, 1 producer (oneTBB task_group, reference)|threads_bench|BM_ThreadPool1Throughput/task_ns:0/real_time/threads:1|BM_TbbThroughput/task_ns:0/real_time/threads:1|rate:items_per_second|no: task_group runs most tasks on the waiting producer, no hand-off"
  "ThreadPool1 empty tasks, 8 producers (oneTBB task_group, reference)|threads_bench|BM_ThreadPool1Throughput/task_ns:0/real_time/threads:8|BM_TbbThroughput/task_ns:0/real_time/threads:8|rate:items_per_second|no: task_group runs most tasks on the waiting producer, no hand-off"
  "ThreadPool1 empty tasks, 1 producer (asio)|threads_bench|BM_ThreadPool1Throughput/task_ns:0/real_time/threads:1|BM_AsioThroughput/task_ns:0/real_time/threads:1|rate:items_per_second|yes"
  "ThreadPool1 empty tasks, 8 producers (asio)|threads_bench|BM_ThreadPool1Throughput/task_ns:0/real_time/threads:8|BM_AsioThroughput/task_ns:0/real_time/threads:8|rate:items_per_second|yes"
  "AddTask to start, p50 (oneTBB)|threads_bench|BM_ThreadPool1StartLatency/manual_time|BM_TbbStartLatency/manual_time|counter:start_p50_us|yes"
  "synchronous trace file, 1 thread (spdlog basic_file_mt, flush per line)|trace_channels_bench|zun/sync_file/real_time/threads:1|spdlog/basic_file_mt_flush_each_line/real_time/threads:1|rate:items_per_second|yes"
  "synchronous trace file, 8 threads (spdlog basic_file_mt, flush per line)|trace_channels_bench|zun/sync_file/real_time/threads:8|spdlog/basic_file_mt_flush_each_line/real_time/threads:8|rate:items_per_second|yes"
  "asynchronous trace file, 1 thread (spdlog async logger)|trace_channels_bench|zun/async_file/real_time/threads:1|spdlog/async_basic_file/real_time/threads:1|rate:items_per_second|yes"
  "asynchronous trace file, 8 threads (spdlog async logger)|trace_channels_bench|zun/async_file/real_time/threads:8|spdlog/async_basic_file/real_time/threads:8|rate:items_per_second|yes"
  "DNS BuildQuery + ParseAnswer, 4 answers (c-ares)|dns_bench|BM_DnsBuildQueryParseAnswer|BM_AresCreateQueryParseAReply|time|yes"
  "PunycodeEncode, 63-char label (libidn)|dns_bench|BM_PunycodeEncode|BM_LibidnPunycodeEncode|time|yes"
  "PunycodeDecode, 63-char label (libidn)|dns_bench|BM_PunycodeDecode|BM_LibidnPunycodeDecode|time|yes"
  "ResolveHost A+AAAA on dnsmasq, sandbox, root (c-ares)|dns_sandbox_bench|BM_ResolveHost/real_time|BM_AresGetAddrInfo/real_time|time|yes"
  "DNS cache hit, 4 results, 1 thread (tbb::concurrent_hash_map)|dns_cache_bench|BM_DnsCacheHit/real_time/threads:1|BM_TbbHashMapHit/real_time/threads:1|time|yes"
  "DNS cache hit, 4 results, 8 threads (tbb::concurrent_hash_map)|dns_cache_bench|BM_DnsCacheHit/real_time/threads:8|BM_TbbHashMapHit/real_time/threads:8|time|yes"
  "DNS cache hit, 4 results, 16 threads (tbb::concurrent_hash_map)|dns_cache_bench|BM_DnsCacheHit/real_time/threads:16|BM_TbbHashMapHit/real_time/threads:16|time|yes"
  "DNS cache hit, 4 results, 8 threads on one name (tbb::concurrent_hash_map)|dns_cache_bench|BM_DnsCacheHitOneName/real_time/threads:8|BM_TbbHashMapHitOneName/real_time/threads:8|time|yes"
  "DNS cache hit, 4 results, 16 threads on one name (tbb::concurrent_hash_map)|dns_cache_bench|BM_DnsCacheHitOneName/real_time/threads:16|BM_TbbHashMapHitOneName/real_time/threads:16|time|yes"
  "sequential 64 KiB reads of 256 MiB, 4 KiB sectors (pread)|cache_bench|BM_SequentialRead_Cached/4096/iterations:5|BM_SequentialRead_Pread/iterations:5|time|yes"
  "sequential 64 KiB reads of 256 MiB, 64 KiB sectors (pread)|cache_bench|BM_SequentialRead_Cached/65536/iterations:5|BM_SequentialRead_Pread/iterations:5|time|yes"
  "JSON parse, 1 MB|json_bench|BM_Parse_Zun/1|BM_Parse_RapidJson/1|time|yes|apart"
  "JSON parse, 10 MB|json_bench|BM_Parse_Zun/10|BM_Parse_RapidJson/10|time|yes|apart"
  "JSON compact write, 1 MB|json_bench|BM_Write_Zun_Compact/1|BM_Write_RapidJson_Compact/1|time|yes"
  "JSON compact write, 10 MB|json_bench|BM_Write_Zun_Compact/10|BM_Write_RapidJson_Compact/10|time|yes"
  "JSON pretty write, 1 MB|json_bench|BM_Write_Zun_Pretty/1|BM_Write_RapidJson_Pretty/1|time|yes"
  "JSON pretty write, 10 MB|json_bench|BM_Write_Zun_Pretty/10|BM_Write_RapidJson_Pretty/10|time|yes"
  "XML parse, 1 MB|storage_bench|BM_Xml_Parse_Storage/1|BM_Xml_Parse_TinyXml/1|time|yes|apart"
  "XML parse, 10 MB|storage_bench|BM_Xml_Parse_Storage/10|BM_Xml_Parse_TinyXml/10|time|yes|apart"
  "XML write, 1 MB (pugixml)|storage_bench|BM_Xml_Write_Storage/1|BM_Xml_Write_Pugixml/1|time|yes"
  "XML write, 10 MB (pugixml)|storage_bench|BM_Xml_Write_Storage/10|BM_Xml_Write_Pugixml/10|time|yes"
  "remoting null call, p50 (bare SOCK_SEQPACKET ping-pong)|remoting_bench|BM_Zun_NullCall/.*|BM_SeqPacket_PingPong/.*|counter:p50_us|yes"
  "remoting null call through the IScheduler proxy, p50 (bare SOCK_SEQPACKET ping-pong)|remoting_bench|BM_Scheduler_NullCall/.*|BM_SeqPacket_PingPong/.*|counter:p50_us|yes"
  "signed PE's PKCS#7 read and each certificate's issuer and serial (time-stamped; d2i_PKCS7)|pkcs7_bench|BM_ParseSignedDataAndCertificates|BM_OpensslD2iPkcs7|time|partly: the peer also decodes validity, subject, key and extensions"
  "signed PE's PKCS#7 read, certificates as byte ranges (d2i_PKCS7, reference)|pkcs7_bench|BM_ParseSignedData|BM_OpensslD2iPkcs7|time|no: the peer decodes every certificate"
  "256 MiB, SHA-1 + SHA-256 + MD5 in one pass, hash holder (Nettle)|hash_bench|BM_HashHolderThreeDigests/real_time|BM_NettleThreeDigests/real_time|time|yes"
  "256 MiB, SHA-256, file hasher 0xbc40d42b (Nettle)|hash_bench|BM_FileSha256Hasher/real_time|BM_NettleSha256/real_time|time|yes"
  "64 MiB packed container read whole (zlib inflate)|packed_bench|BM_ReadPackedContainer|BM_ZlibInflate|time|yes"
  "64 MiB CRC-32 (zlib crc32)|packed_bench|BM_Crc32|BM_ZlibCrc32|time|yes"
  "TLS handshake through memory, RSA-2048 (OpenSSL API)|secure_logic_bench|BM_Handshake_Zun/ec:0|BM_Handshake_OpenSsl/ec:0|time|yes"
  "TLS handshake through memory, ECDSA P-256 (OpenSSL API)|secure_logic_bench|BM_Handshake_Zun/ec:1|BM_Handshake_OpenSsl/ec:1|time|yes"
  "TLS records through memory, 64 MiB (OpenSSL API)|secure_logic_bench|BM_Records64MiB_Zun/ec:1|BM_Records64MiB_OpenSsl/ec:1|time|yes"
  "HTTP keep-alive GET 1 KiB from nginx, one at a time (libcurl easy)|http_client_bench|BM_HttpClient/size:1024/in_flight:1/real_time|BM_RawEasy/size:1024/real_time|time|yes"
  "HTTP keep-alive GET 64 MiB from nginx, one at a time (libcurl easy)|http_client_bench|BM_HttpClient/size:67108864/in_flight:1/real_time|BM_RawEasy/size:67108864/real_time|time|yes"
  "HTTP keep-alive GET 1 KiB from nginx, 16 in flight (libcurl multi)|http_client_bench|BM_HttpClient/size:1024/in_flight:16/real_time|BM_RawMulti/size:1024/real_time|time|yes"
  "HTTP keep-alive GET 64 MiB from nginx, 16 in flight (libcurl multi)|http_client_bench|BM_HttpClient/size:67108864/in_flight:16/real_time|BM_RawMulti/size:67108864/real_time|time|yes"
  "HTTP keep-alive GET 1 KiB from nginx, transfer path only, one at a time (libcurl easy)|http_client_bench|BM_TransferPath/size:1024/in_flight:1/real_time|BM_RawEasy/size:1024/real_time|time|no: a reference, without the request and client around it"
  "HTTP keep-alive GET 64 MiB from nginx, transfer path only, one at a time (libcurl easy)|http_client_bench|BM_TransferPath/size:67108864/in_flight:1/real_time|BM_RawEasy/size:67108864/real_time|time|no: a reference, without the request and client around it"
  "HTTP keep-alive GET 1 KiB from nginx, transfer path only, 16 in flight (libcurl multi)|http_client_bench|BM_TransferPath/size:1024/in_flight:16/real_time|BM_RawMulti/size:1024/real_time|time|no: a reference, without the request and client around it"
  "HTTP keep-alive GET 64 MiB from nginx, transfer path only, 16 in flight (libcurl multi)|http_client_bench|BM_TransferPath/size:67108864/in_flight:16/real_time|BM_RawMulti/size:67108864/real_time|time|no: a reference, without the request and client around it"
  "URL normalize, technical, per URL both accept (uriparser parse+normalize+text)|url_normalizer_bench|BM_UrlNormalizeTechnical/accepted:1|BM_UriparserNormalize/accepted:1|time|yes"
  "URL normalize, user-friendly, per URL both accept (uriparser parse+normalize+text)|url_normalizer_bench|BM_UrlNormalizeUserFriendly/accepted:1|BM_UriparserNormalize/accepted:1|time|yes"
  "URL normalize, technical, whole corpus (uriparser, reference)|url_normalizer_bench|BM_UrlNormalizeTechnical/accepted:0|BM_UriparserNormalize/accepted:0|time|no: uriparser refuses raw UTF-8 and only fails a parse there"
  "key/value Add, 100,000 records (raw sqlite3)|kv_bench|BM_Kv_Add/iterations:100000|BM_Raw_Add/iterations:100000|time|yes"
  "key/value Add, 100,000 records (LMDB)|kv_bench|BM_Kv_Add/iterations:100000|BM_Lmdb_Add/iterations:100000|time|yes"
  "key/value GetByKey of 100,000 (raw sqlite3)|kv_bench|BM_Kv_GetByKey|BM_Raw_GetByKey|time|yes"
  "key/value GetByKey of 100,000 (LMDB)|kv_bench|BM_Kv_GetByKey|BM_Lmdb_GetByKey|time|yes"
  "key/value SetByKey of 100,000 (raw sqlite3)|kv_bench|BM_Kv_SetByKey|BM_Raw_SetByKey|time|yes"
  "key/value SetByKey of 100,000 (LMDB)|kv_bench|BM_Kv_SetByKey|BM_Lmdb_SetByKey|time|yes"
  "key/value enumeration of 100,000 (raw sqlite3)|kv_bench|BM_Kv_Enumerate|BM_Raw_Enumerate|time|yes"
  "key/value enumeration of 100,000 (LMDB)|kv_bench|BM_Kv_Enumerate|BM_Lmdb_Enumerate|time|yes"
  "queue push-pop-ack cycle, 100 bytes (raw sqlite3)|queue_bench|BM_Queue_PushPopAck|BM_Raw_PushPopAck|time|yes"
  "queue pop behind 10,000 taken records (raw sqlite3)|queue_bench|BM_Queue_PopBehindTaken|BM_Raw_PopBehindTaken|time|yes"
  "format recognition, 300 package files in memory (libmagic magic_buffer)|recognizer_bench|BM_Zun_RecognizeMemory|BM_Magic_Buffer|time|yes"
  "format recognition, 300 package files on disk (libmagic magic_file)|recognizer_bench|BM_Zun_RecognizeFile|BM_Magic_File|time|yes"
  "signed 256 MiB PE verified by name (osslsigncode verify, child process)|trust_provider_bench|BM_TrustProviderVerify256MiB/iterations:3/real_time|BM_OsslsigncodeVerify256MiB/iterations:3/real_time|time|yes"
  "signed 256 MiB PE by stream through 0x6fa1ce12 (osslsigncode verify, child process)|trust_provider_bench|BM_VerifierByStream256MiB/iterations:3/real_time|BM_OsslsigncodeVerify256MiB/iterations:3/real_time|time|yes"
  "unsigned 64 MiB PE by name through its catalog, one of 1,000 (osslsigncode verify -catalog, child process)|catalog_bench|BM_CatalogVerifyByName64MiB/iterations:5/real_time|BM_OsslsigncodeVerifyCatalog64MiB/iterations:5/real_time|time|no: ours also finds the catalog among 1,000 (each read once, then cached by name, size and time); the peer is handed it"
  "every stream of a 256 MiB compound file (libgsf)|compound_file_bench|BM_CompoundFileReadAllStreams/real_time|BM_LibgsfReadAllStreams/real_time|time|yes"
  "PAC FindProxyForURL, 200-line script, 1,000 URLs (libpacparser)|pac_bench|BM_PacScript|BM_Pacparser|time|yes"
)

for row in "${rows[@]}"; do
  IFS='|' read -r path binary ours peer figure like apart <<<"$row"
  [[ -z "$filter" || "$path" == *"$filter"* ]] || continue
  [ -x "$bin/$binary" ] || { echo "compare.sh: $binary is not built" >&2; continue; }
  load=$(cut -d' ' -f1 /proc/loadavg)
  base="$out/$(echo "$path" | tr -c 'a-zA-Z0-9' '_')"
  files=()
  if [ "$apart" = apart ]; then
    for ((r = 0; r < reps; ++r)); do
      # Each side alone in its process; who goes first alternates.
      sides=("$ours" "$peer")
      ((r % 2)) && sides=("$peer" "$ours")
      for side in "${sides[@]}"; do
        file="$base.$r.$((${#files[@]})).json"
        "$bin/$binary" --benchmark_filter="^(${side})\$" \
          --benchmark_format=json --benchmark_out="$file" --benchmark_out_format=json >/dev/null
        files+=("$file")
      done
    done
  else
    file="$base.json"
    "$bin/$binary" --benchmark_filter="^(${ours})\$|^(${peer})\$" \
      --benchmark_repetitions="$reps" --benchmark_enable_random_interleaving=true \
      --benchmark_format=json --benchmark_out="$file" --benchmark_out_format=json >/dev/null
    files+=("$file")
  fi
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$path" "$ours" "$peer" "$figure" "$like" \
    "${apart:-same process}" "$load" "$(IFS=,; echo "${files[*]}")"
done | CPUS="$cpus" python3 -c '
import json, os, re, statistics, sys
cpus = int(os.environ["CPUS"])
def pick(bench, name, figure):
    # The median over every repetition (of one process or of several).
    rows = [b for b in bench if re.fullmatch(name, b["run_name"])
            and b.get("run_type", "iteration") == "iteration" and "error_occurred" not in b]
    if not rows: return None
    if figure == "time":
        values = [b["real_time"] * {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[b["time_unit"]]
                  for b in rows]
        return statistics.median(values), "ns"
    kind, counter = figure.split(":", 1)
    return statistics.median(b[counter] for b in rows), counter
def show(value, unit):
    if unit == "ns":
        for limit, div, u in ((1e9, 1e9, "s"), (1e6, 1e6, "ms"), (1e3, 1e3, "µs")):
            if value >= limit: return f"{value/div:.3g} {u}"
        return f"{value:.3g} ns"
    return f"{value:.4g} {unit}"
print(f"{cpus} CPUs; load is the 1-minute load average as the pair started.")
print()
print("| path | ours | peer | ratio | load | like-for-like | processes |")
print("|---|---|---|---|---|---|---|")
for line in sys.stdin:
    path, ours, peer, figure, like, apart, load, files = line.rstrip("\n").split("\t")
    bench = [b for f in files.split(",") for b in json.load(open(f))["benchmarks"]]
    state = "busy" if float(load) >= cpus / 2 else "quiet"
    # Counts of inputs a side refuses (refused_*), beside the like-for-like
    # note, with the count of inputs timed (urls).
    counts = next((b for b in bench if re.fullmatch(ours, b["run_name"])
                   and any(k.startswith("refused_") for k in b)), None)
    if counts:
        refused = ", ".join(k[len("refused_"):] + " " + str(int(counts[k]))
                            for k in sorted(counts) if k.startswith("refused_"))
        timed = counts.get("urls", 0)
        like += f" (refused of the corpus: {refused}; {timed:.0f} timed)"
    a, b = pick(bench, ours, figure), pick(bench, peer, figure)
    sa = show(*a) if a else "-"
    sb = show(*b) if b else "-"
    ratio = "-"
    if a and b:
        value = (b[0] / a[0]) if figure.startswith("rate:") else (a[0] / b[0])
        ratio = f"{value:.2f}"
    print(f"| {path} | {sa} | {sb} | {ratio} | {load} {state} | {like} | {apart} |")
'

#!/usr/bin/env bash
# Builds the release preset and runs every side-by-side comparison of bench/,
# ours and the peer in the same process run, then prints one Markdown table:
# path, ours, peer, ratio (ours / peer for times; above 1 is slower).
#
#   bench/compare.sh [FILTER]      only rows whose path contains FILTER
#
# Each pair runs REPS times (default 3), ours and the peer's repetitions
# interleaved at random, and the table gives the medians: a single run of a
# pair swings with the order of the two in the process (the second finds the
# heap the first left) and with whatever else the machine does.
#
# Each row of `rows` below names a benchmark binary, the benchmark (regex) of
# ours, the benchmark of the peer, and the figure compared: `time` (real time
# per iteration), `rate:COUNTER` (a throughput counter; the ratio is peer /
# ours, so above 1 is still slower) or `counter:NAME` (a counter where less is
# better, such as a lateness).
set -euo pipefail
cd "$(dirname "$0")/.."
filter="${1:-}"
reps="${REPS:-3}"

cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" >/dev/null
bin=build/release/bin
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# path | binary | ours | peer | figure
rows=(
  "format registry load, shipped file (pugixml into a map)|category_tree_bench|BM_Zun_LoadRegistry|BM_Pugixml_LoadRegistry|time"
  "format registry LookupFullFormat (map lookup and copy)|category_tree_bench|BM_Zun_LookupFullFormat|BM_Map_LookupFullFormat|time"
  "timer lateness, mean|timer_bench|BM_TimerLateness.*|BM_AsioSteadyTimerLateness/.*|counter:late_mean_us"
  "timer lateness, p99|timer_bench|BM_TimerLateness.*|BM_AsioSteadyTimerLateness/.*|counter:late_p99_us"
  "timer lateness, mean, ten due together (asio, same due times)|timer_bench|BM_TimerLateness.*|BM_AsioSteadyTimerLatenessWholeMs/.*|counter:late_mean_us"
  "timer lateness, p99, ten due together (asio, same due times)|timer_bench|BM_TimerLateness.*|BM_AsioSteadyTimerLatenessWholeMs/.*|counter:late_p99_us"
  "binary serialize, 30-field settings (protobuf 3.21)|serialization_bench|BM_Zun_Settings_Serialize|BM_Protobuf_Settings_Serialize|time"
  "binary serialize, 10,000 small structures (protobuf 3.21)|serialization_bench|BM_Zun_Vector_Serialize|BM_Protobuf_Vector_Serialize|time"
  "binary deserialize, 30-field settings (protobuf 3.21)|serialization_bench|BM_Zun_Settings_Deserialize|BM_Protobuf_Settings_Deserialize|time"
  "binary deserialize, 10,000 small structures (protobuf 3.21)|serialization_bench|BM_Zun_Vector_Deserialize|BM_Protobuf_Vector_Deserialize|time"
  "ThreadPool1 empty tasks, 1 producer (oneTBB)|threads_bench|BM_ThreadPool1Throughput/task_ns:0/real_time/threads:1|BM_TbbThroughput/task_ns:0/real_time/threads:1|rate:items_per_second"
  "ThreadPool1 empty tasks, 8 producers (oneTBB)|threads_bench|BM_ThreadPool1Throughput/task_ns:0/real_time/threads:8|BM_TbbThroughput/task_ns:0/real_time/threads:8|rate:items_per_second"
  "ThreadPool1 empty tasks, 1 producer (oneTBB arena enqueue)|threads_bench|BM_ThreadPool1Throughput/task_ns:0/real_time/threads:1|BM_TbbEnqueueThroughput/task_ns:0/real_time/threads:1|rate:items_per_second"
  "ThreadPool1 empty tasks, 8 producers (oneTBB arena enqueue)|threads_bench|BM_ThreadPool1Throughput/task_ns:0/real_time/threads:8|BM_TbbEnqueueThroughput/task_ns:0/real_time/threads:8|rate:items_per_second"
  "ThreadPool1 1 us tasks, 8 producers (oneTBB arena enqueue)|threads_bench|BM_ThreadPool1Throughput/task_ns:1000/real_time/threads:8|BM_TbbEnqueueThroughput/task_ns:1000/real_time/threads:8|rate:items_per_second"
  "ThreadPool1 empty tasks, 1 producer (asio)|threads_bench|BM_ThreadPool1Throughput/task_ns:0/real_time/threads:1|BM_AsioThroughput/task_ns:0/real_time/threads:1|rate:items_per_second"
  "ThreadPool1 empty tasks, 8 producers (asio)|threads_bench|BM_ThreadPool1Throughput/task_ns:0/real_time/threads:8|BM_AsioThroughput/task_ns:0/real_time/threads:8|rate:items_per_second"
  "AddTask to start, p50 (oneTBB)|threads_bench|BM_ThreadPool1StartLatency/manual_time|BM_TbbStartLatency/manual_time|counter:start_p50_us"
  "synchronous trace file, 1 thread (spdlog basic_file_mt, flush per line)|trace_channels_bench|zun/sync_file/real_time/threads:1|spdlog/basic_file_mt_flush_each_line/real_time/threads:1|rate:items_per_second"
  "synchronous trace file, 8 threads (spdlog basic_file_mt, flush per line)|trace_channels_bench|zun/sync_file/real_time/threads:8|spdlog/basic_file_mt_flush_each_line/real_time/threads:8|rate:items_per_second"
  "asynchronous trace file, 1 thread (spdlog async logger)|trace_channels_bench|zun/async_file/real_time/threads:1|spdlog/async_basic_file/real_time/threads:1|rate:items_per_second"
  "asynchronous trace file, 8 threads (spdlog async logger)|trace_channels_bench|zun/async_file/real_time/threads:8|spdlog/async_basic_file/real_time/threads:8|rate:items_per_second"
  "DNS BuildQuery + ParseAnswer, 4 answers (c-ares)|dns_bench|BM_DnsBuildQueryParseAnswer|BM_AresCreateQueryParseAReply|time"
  "PunycodeEncode, 63-char label (libidn)|dns_bench|BM_PunycodeEncode|BM_LibidnPunycodeEncode|time"
  "PunycodeDecode, 63-char label (libidn)|dns_bench|BM_PunycodeDecode|BM_LibidnPunycodeDecode|time"
  "ResolveHost A+AAAA on dnsmasq, sandbox, root (c-ares)|dns_sandbox_bench|BM_ResolveHost/real_time|BM_AresGetAddrInfo/real_time|time"
  "DNS cache hit, 4 results, 1 thread (tbb::concurrent_hash_map)|dns_cache_bench|BM_DnsCacheHit/real_time/threads:1|BM_TbbHashMapHit/real_time/threads:1|time"
  "DNS cache hit, 4 results, 8 threads (tbb::concurrent_hash_map)|dns_cache_bench|BM_DnsCacheHit/real_time/threads:8|BM_TbbHashMapHit/real_time/threads:8|time"
  "DNS cache hit, 4 results, 16 threads (tbb::concurrent_hash_map)|dns_cache_bench|BM_DnsCacheHit/real_time/threads:16|BM_TbbHashMapHit/real_time/threads:16|time"
  "DNS cache hit, 4 results, 8 threads on one name (tbb::concurrent_hash_map)|dns_cache_bench|BM_DnsCacheHitOneName/real_time/threads:8|BM_TbbHashMapHitOneName/real_time/threads:8|time"
  "DNS cache hit, 4 results, 16 threads on one name (tbb::concurrent_hash_map)|dns_cache_bench|BM_DnsCacheHitOneName/real_time/threads:16|BM_TbbHashMapHitOneName/real_time/threads:16|time"
  "JSON parse, 1 MB|json_bench|BM_Parse_Zun/1|BM_Parse_RapidJson/1|time"
  "JSON parse, 10 MB|json_bench|BM_Parse_Zun/10|BM_Parse_RapidJson/10|time"
  "JSON compact write, 1 MB|json_bench|BM_Write_Zun_Compact/1|BM_Write_RapidJson_Compact/1|time"
  "JSON compact write, 10 MB|json_bench|BM_Write_Zun_Compact/10|BM_Write_RapidJson_Compact/10|time"
  "XML parse, 1 MB|storage_bench|BM_Xml_Parse_Storage/1|BM_Xml_Parse_TinyXml/1|time"
  "XML parse, 10 MB|storage_bench|BM_Xml_Parse_Storage/10|BM_Xml_Parse_TinyXml/10|time"
  "remoting null call, p50 (bare SOCK_SEQPACKET ping-pong)|remoting_bench|BM_Zun_NullCall/.*|BM_SeqPacket_PingPong/.*|counter:p50_us"
  "remoting null call through the IScheduler proxy, p50 (bare SOCK_SEQPACKET ping-pong)|remoting_bench|BM_Scheduler_NullCall/.*|BM_SeqPacket_PingPong/.*|counter:p50_us"
  "signed PE's PKCS#7 read (time-stamped)|pkcs7_bench|BM_ParseSignedData|BM_OpensslD2iPkcs7|time"
  "256 MiB, SHA-1 + SHA-256 + MD5 in one pass, hash holder (Nettle)|hash_bench|BM_HashHolderThreeDigests/real_time|BM_NettleThreeDigests/real_time|time"
  "256 MiB, SHA-256, file hasher 0xbc40d42b (Nettle)|hash_bench|BM_FileSha256Hasher/real_time|BM_NettleSha256/real_time|time"
  "64 MiB packed container read whole (zlib inflate)|packed_bench|BM_ReadPackedContainer|BM_ZlibInflate|time"
  "64 MiB CRC-32 (zlib crc32)|packed_bench|BM_Crc32|BM_ZlibCrc32|time"
  "TLS handshake through memory, RSA-2048 (OpenSSL API)|secure_logic_bench|BM_Handshake_Zun/ec:0|BM_Handshake_OpenSsl/ec:0|time"
  "TLS handshake through memory, ECDSA P-256 (OpenSSL API)|secure_logic_bench|BM_Handshake_Zun/ec:1|BM_Handshake_OpenSsl/ec:1|time"
  "TLS records through memory, 64 MiB (OpenSSL API)|secure_logic_bench|BM_Records64MiB_Zun/ec:1|BM_Records64MiB_OpenSsl/ec:1|time"
  "URL normalize, technical, per URL (uriparser parse+normalize+text)|url_normalizer_bench|BM_UrlNormalizeTechnical|BM_UriparserNormalize|time"
  "URL normalize, user-friendly, per URL (uriparser)|url_normalizer_bench|BM_UrlNormalizeUserFriendly|BM_UriparserNormalize|time"
  "PAC FindProxyForURL, 200-line script, 1,000 URLs (libpacparser)|pac_bench|BM_PacScript|BM_Pacparser|time"
  "key/value Add, 100,000 records (raw sqlite3)|kv_bench|BM_Kv_Add/iterations:100000|BM_Raw_Add/iterations:100000|time"
  "key/value Add, 100,000 records (LMDB)|kv_bench|BM_Kv_Add/iterations:100000|BM_Lmdb_Add/iterations:100000|time"
  "key/value GetByKey of 100,000 (raw sqlite3)|kv_bench|BM_Kv_GetByKey|BM_Raw_GetByKey|time"
  "key/value GetByKey of 100,000 (LMDB)|kv_bench|BM_Kv_GetByKey|BM_Lmdb_GetByKey|time"
  "key/value SetByKey of 100,000 (raw sqlite3)|kv_bench|BM_Kv_SetByKey|BM_Raw_SetByKey|time"
  "key/value SetByKey of 100,000 (LMDB)|kv_bench|BM_Kv_SetByKey|BM_Lmdb_SetByKey|time"
  "key/value enumeration of 100,000 (raw sqlite3)|kv_bench|BM_Kv_Enumerate|BM_Raw_Enumerate|time"
  "key/value enumeration of 100,000 (LMDB)|kv_bench|BM_Kv_Enumerate|BM_Lmdb_Enumerate|time"
  "queue push-pop-ack cycle, 100 bytes (raw sqlite3)|queue_bench|BM_Queue_PushPopAck|BM_Raw_PushPopAck|time"
  "queue pop behind 10,000 taken records (raw sqlite3)|queue_bench|BM_Queue_PopBehindTaken|BM_Raw_PopBehindTaken|time"
)

for row in "${rows[@]}"; do
  IFS='|' read -r path binary ours peer figure <<<"$row"
  [[ -z "$filter" || "$path" == *"$filter"* ]] || continue
  [ -x "$bin/$binary" ] || { echo "compare.sh: $binary is not built" >&2; continue; }
  file="$out/$(echo "$path" | tr -c 'a-zA-Z0-9' '_').json"
  "$bin/$binary" --benchmark_filter="^(${ours})\$|^(${peer})\$" \
    --benchmark_repetitions="$reps" --benchmark_enable_random_interleaving=true \
    --benchmark_format=json --benchmark_out="$file" --benchmark_out_format=json >/dev/null
  printf '%s\t%s\t%s\t%s\t%s\n' "$path" "$ours" "$peer" "$figure" "$file"
done | python3 -c '
import json, re, sys
def pick(bench, name, figure):
    rows = [b for b in bench if re.fullmatch(name, b["run_name"])
            and b.get("aggregate_name", "median") == "median"]
    medians = [b for b in rows if b.get("run_type") == "aggregate"]
    rows = medians or rows
    if not rows: return None
    b = rows[0]
    if figure == "time":
        scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[b["time_unit"]]
        return b["real_time"] * scale, "ns"
    kind, counter = figure.split(":", 1)
    return b[counter], counter
def show(value, unit):
    if unit == "ns":
        for limit, div, u in ((1e9, 1e9, "s"), (1e6, 1e6, "ms"), (1e3, 1e3, "µs")):
            if value >= limit: return f"{value/div:.3g} {u}"
        return f"{value:.3g} ns"
    return f"{value:.4g} {unit}"
print("| path | ours | peer | ratio |")
print("|---|---|---|---|")
for line in sys.stdin:
    path, ours, peer, figure, file = line.rstrip("\n").split("\t")
    bench = json.load(open(file))["benchmarks"]
    a, b = pick(bench, ours, figure), pick(bench, peer, figure)
    if a is None or b is None:
        sa = show(*a) if a else "-"
        sb = show(*b) if b else "-"
        print(f"| {path} | {sa} | {sb} | - |"); continue
    ratio = (b[0] / a[0]) if figure.startswith("rate:") else (a[0] / b[0])
    print(f"| {path} | {show(*a)} | {show(*b)} | {ratio:.2f} |")
'

// Helpers of the trace tests: a scratch directory, whole-file reads, key
// decoding, local instants for an injected clock and records.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "zun/data_storage/local_time.h"
#include "zun/rtl/trace.h"

namespace zun::services::trace_test {

class ScratchDir {
 public:
  ScratchDir() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() /
            ("zun_trace_" + std::to_string(rd()) + "_" + std::to_string(rd()));
    std::filesystem::create_directories(path_);
    wide_ = path_.u16string();
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Lives as long as the directory, so settings may point at it.
  const std::u16string& wide() const { return wide_; }
  std::u16string wide(const std::string& name) const { return (path_ / name).u16string(); }
  // Names of the directory's entries, sorted.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(path_))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::filesystem::path path_;
  std::u16string wide_;
};

inline std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Undoes the key, starting at its first byte.
inline std::string Decode(std::string bytes, const std::vector<std::uint8_t>& key) {
  if (key.empty()) return bytes;
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<char>(static_cast<std::uint8_t>(bytes[i]) ^ key[i % key.size()]);
  return bytes;
}

// The UTC instant whose local fields are these (month 1..12).
inline datetime::DateTime LocalInstant(int year, int month, int day, int hour, int minute,
                                       int second) {
  using datetime::DateTime;
  const DateTime wanted = DateTime::FromParts(year, month - 1, day, hour, minute, second, 0);
  DateTime t = wanted;
  for (int i = 0; i < 4; ++i) {
    const datetime::DateTimeParts p = datetime::ToLocalParts(t);
    const DateTime seen =
        DateTime::FromParts(p.year, p.month, p.day, p.hour, p.minute, p.second, 0);
    t = DateTime(t.value() + (wanted.value() - seen.value()));
  }
  return t;
}

// A clock that tests set.
inline std::atomic<std::uint64_t> g_now{0};
inline datetime::DateTime TestClock() noexcept { return datetime::DateTime(g_now.load()); }

inline TraceRecord MakeRecord(std::string_view prefix, std::string_view message,
                              std::uint32_t level = 700) {
  TraceRecord r{};
  r.text_begin = r.message_begin = message.data();
  r.text_end = r.message_end = message.data() + message.size();
  r.prefix_begin = prefix.data();
  r.prefix_end = prefix.data() + prefix.size();
  r.level = level;
  return r;
}

inline bool StartsWith(const std::string& s, std::string_view p) { return s.rfind(p, 0) == 0; }
inline bool EndsWith(const std::string& s, std::string_view p) {
  return s.size() >= p.size() && s.compare(s.size() - p.size(), p.size(), p) == 0;
}

}  // namespace zun::services::trace_test

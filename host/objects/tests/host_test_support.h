// A temporary directory for the host object tests and small helpers around
// the host's property calls.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "zun/host/host_objects.h"

namespace zun::host::testing {

class TempDir {
 public:
  // mkdtemp overwrites the X characters in place, so the pattern sits in a string with a writable
  // buffer. When it fails, path_ stays empty and the destructor has nothing to remove.
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zun-hostobj-XXXXXX").string();
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TempDir() {
    // With an error code argument a failed removal is reported here instead of being thrown out of
    // the destructor.
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline void WriteFile(const std::string& path, const std::string& contents) {
  std::ofstream(path, std::ios::binary) << contents;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Turns each byte into one UTF-16 unit without decoding, so it suits ASCII text only.
inline std::u16string Wide(const std::string& text) {
  return std::u16string(text.begin(), text.end());
}

inline host_code_t SetText(HostObject* object, property_id_t id, const std::u16string& text) {
  return object->SetStringProperty(id, text.c_str(), 0, kCodePageUtf16);
}

// Asks for the length in bytes first, then reads into a buffer with one spare unit. For u"abc" a
// length of 6 gives 4 units, offered as 8 bytes, and the text is cut back to 3. A failure of
// either call comes back as a marker text that shows up in a comparison.
inline std::u16string GetText(HostObject* object, property_id_t id) {
  std::uint32_t length = 0;
  if (object->GetStringProperty(id, nullptr, 0, &length, kCodePageUtf16) != host_codes::kOk)
    return u"<failed>";
  std::u16string text(length / 2 + 1, u'\0');
  if (object->GetStringProperty(id, text.data(), static_cast<std::uint32_t>(text.size() * 2),
                                &length, kCodePageUtf16) != host_codes::kOk)
    return u"<failed>";
  text.resize(length / 2);
  return text;
}

inline HostValue GetValue(HostObject* object, property_id_t id) {
  HostValue value;
  object->GetProperty(id, &value);
  return value;
}

}  // namespace zun::host::testing

#include "remoting/source/host_objects/property_table.h"

#include <new>
#include <utility>
#include <vector>

#include "zun/rtl/exception_boundary.h"
#include "zun/rtl/object.h"

namespace zun::remoting {
namespace {

constexpr result_t kNotFound = ResultCode(0x8000004c);
constexpr result_t kEnd = ResultCode(0x8000004b);

class PropertyEnumerator final : public HeapObject<PropertyEnumerator, IPropertyEnumerator> {
 public:
  explicit PropertyEnumerator(std::vector<std::pair<std::uint32_t, Variant>> entries)
      : entries_(std::move(entries)) {}

  result_t Reset() noexcept override {
    next_ = 0;
    return results::kOk;
  }
  result_t Next(std::uint32_t* id, Variant* value) noexcept override {
    if (next_ >= entries_.size()) return kEnd;
    try {
      if (value) *value = entries_[next_].second;
    } catch (...) {
      return ResultFromCaughtException();
    }
    if (id) *id = entries_[next_].first;
    ++next_;
    return results::kOk;
  }
  result_t Skip(std::uint32_t count) noexcept override {
    next_ = count < entries_.size() - next_ ? next_ + count : entries_.size();
    return results::kOk;
  }

 private:
  friend class Object<PropertyEnumerator, IPropertyEnumerator>;
  ~PropertyEnumerator() = default;

  std::vector<std::pair<std::uint32_t, Variant>> entries_;
  std::size_t next_ = 0;
};

}  // namespace

result_t PropertyTable::Get(std::uint32_t id, Variant* value) const noexcept {
  if (value == nullptr) return results::kInvalidArgument;
  const auto at = entries_.find(id);
  if (at == entries_.end()) return kNotFound;
  try {
    *value = at->second;
  } catch (...) {
    return ResultFromCaughtException();
  }
  return results::kOk;
}

result_t PropertyTable::Set(std::uint32_t id, const Variant& value) noexcept {
  try {
    entries_[id] = value;
  } catch (...) {
    return ResultFromCaughtException();
  }
  return results::kOk;
}

result_t PropertyTable::Enumerate(IPropertyEnumerator** enumerator) const noexcept {
  if (enumerator == nullptr) return results::kInvalidArgument;
  *enumerator = nullptr;
  try {
    std::vector<std::pair<std::uint32_t, Variant>> copy(entries_.begin(), entries_.end());
    *enumerator = new PropertyEnumerator(std::move(copy));
  } catch (...) {
    return ResultFromCaughtException();
  }
  return results::kOk;
}

result_t PropertyTable::Count(std::uint32_t* count) const noexcept {
  if (count == nullptr) return results::kInvalidArgument;
  *count = static_cast<std::uint32_t>(entries_.size());
  return results::kOk;
}

}  // namespace zun::remoting

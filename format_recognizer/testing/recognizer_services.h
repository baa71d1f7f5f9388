// Test services of the recognizer: a locator serving the counting allocator,
// the recording tracer, the real XML storage factory and the host's
// environment with "%Data%" in the folder of the shipped registry; and a
// stream over memory with switches that make its calls fail or lie.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "data_storage/xml_storage/xml_storage_factory.h"
#include "host/environment/host_environment.h"
#include "zun/rtl/iio.h"
#include "zun/rtl/object.h"
#include "zun/rtl/testing/test_services.h"
#include "zun/system/host_environment.h"

namespace zun::format_recognizer::testing {

class RecognizerServices final : public zun::testing::StackObject<IServiceLocator> {
 public:
  // `data_directory` null: no environment service at all.
  explicit RecognizerServices(const char* data_directory = ZUN_RECOGNIZER_REGISTRY_DIR) {
    services.more = this;
    (void)CreateObject(&services, xml_.Out());
    if (data_directory) (void)zunhost::CreateHostEnvironment(data_directory, environment_.Out());
  }
  ~RecognizerServices() {
    Close();
    services.more = nullptr;
  }

  // Drops the services' own objects, so that a test can then check that
  // everything it made was handed back: references() and live_blocks() 0.
  void Close() {
    xml_ = nullptr;
    environment_ = nullptr;
  }
  std::uint32_t references() const { return services.outstanding(); }
  int live_blocks() const { return services.allocator.live_blocks(); }

  result_t GetInterface(iid_t iid, std::uint32_t reserved, void** out) override {
    if (iid == data_storage::IXmlStorageFactory::kIid && xml_) return xml_->QueryInterface(iid, out);
    if (iid == IHostEnvironment::kIid && environment_)
      return environment_->GetInterface(iid, reserved, out);
    *out = nullptr;
    return results::kNoInterface;
  }

  IServiceLocator* locator() { return &services; }
  zun::testing::TestTracer& tracer() { return services.tracer; }
  zun::testing::TestAllocator& allocator() { return services.allocator; }

  zun::testing::TestLocator services;

 private:
  InterfacePtr<data_storage::XmlStorageFactory> xml_;
  InterfacePtr<IServiceLocator> environment_;
};

class MemoryIo final : public HeapObject<MemoryIo, IIO> {
 public:
  explicit MemoryIo(std::vector<std::uint8_t> bytes = {}) : bytes_(std::move(bytes)) {}
  MemoryIo(const void* data, std::size_t size)
      : bytes_(static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + size) {}

  result_t Read(void* buffer, std::uint32_t count, std::uint32_t* done) noexcept override {
    ++reads;
    if (Failed(read_result)) return read_result;
    const std::size_t left = position_ < bytes_.size() ? bytes_.size() - position_ : 0;
    const std::size_t n = std::min<std::size_t>(left, count);
    if (n) std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    if (done) *done = static_cast<std::uint32_t>(n) + over_report;
    return results::kOk;
  }
  result_t Write(const void*, std::uint32_t, std::uint32_t*) noexcept override {
    return results::kAccessDenied;
  }
  result_t Seek(std::uint32_t origin, std::int64_t distance,
                std::uint64_t* position) noexcept override {
    if (Failed(seek_result)) return seek_result;
    const std::int64_t base = origin == 0   ? 0
                              : origin == 1 ? static_cast<std::int64_t>(position_)
                                            : static_cast<std::int64_t>(bytes_.size());
    if (origin > 2 || base + distance < 0) return results::kInvalidArgument;
    position_ = static_cast<std::size_t>(base + distance);
    if (position) *position = position_;
    return results::kOk;
  }
  result_t GetPosition(std::uint64_t* position) noexcept override {
    *position = position_;
    return results::kOk;
  }
  result_t GetSize(std::uint64_t* size) noexcept override {
    *size = bytes_.size();
    return results::kOk;
  }
  result_t SetSize(std::uint64_t) noexcept override { return results::kAccessDenied; }
  result_t Flush() noexcept override { return results::kOk; }

  result_t seek_result = results::kOk;
  result_t read_result = results::kOk;
  std::uint32_t over_report = 0;  // added to every read's count
  int reads = 0;

 private:
  ~MemoryIo() = default;
  friend class Object<MemoryIo, IIO>;

  std::vector<std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

inline InterfacePtr<MemoryIo> MakeMemoryIo(const std::vector<std::uint8_t>& bytes) {
  return InterfacePtr<MemoryIo>::Adopt(new MemoryIo(bytes));
}

}  // namespace zun::format_recognizer::testing

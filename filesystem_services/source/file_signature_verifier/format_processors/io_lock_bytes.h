// IoLockBytes: a stream as the read-only ILockBytes the structured-storage
// calls open. It lives on its user's stack for one call and is not
// reference counted; it does not own or lock the stream.
#pragma once

#include "platform/structured_storage/storage.h"
#include "zun/rtl/iio.h"

namespace zun::filesystem_services {

class IoLockBytes final : public platform::ILockBytes {
 public:
  explicit IoLockBytes(IIO* io) noexcept : io_(io) {}

  platform::hresult_t QueryInterface(const Guid& iid, void** out) override;
  std::uint32_t AddRef() override { return 1; }
  std::uint32_t Release() override { return 1; }
  platform::hresult_t ReadAt(std::uint64_t offset, void* buffer, std::uint32_t count,
                             std::uint32_t* read) override;
  platform::hresult_t WriteAt(std::uint64_t, const void*, std::uint32_t, std::uint32_t*) override {
    return platform::kENotImpl;
  }
  platform::hresult_t Flush() override { return platform::kENotImpl; }
  platform::hresult_t SetSize(std::uint64_t) override { return platform::kENotImpl; }
  platform::hresult_t LockRegion(std::uint64_t, std::uint64_t, std::uint32_t) override {
    return platform::kENotImpl;
  }
  platform::hresult_t UnlockRegion(std::uint64_t, std::uint64_t, std::uint32_t) override {
    return platform::kENotImpl;
  }
  platform::hresult_t Stat(platform::STATSTG* stat, std::uint32_t flag) override;

 private:
  IIO* io_;
};

}  // namespace zun::filesystem_services

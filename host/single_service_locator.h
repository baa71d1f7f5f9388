// A locator a host adds to its root (or answers ids with) that serves one
// service: GetInterface of I::kIid answers the held object with a
// reference, any other id 0x80000001.
#pragma once

#include "host/counted.h"
#include "zun/rtl/iobject.h"

namespace zunhost {

template <class I, class Object>
class SingleServiceLocator final : public zun::IServiceLocator,
                                   public Counted<SingleServiceLocator<I, Object>> {
 public:
  explicit SingleServiceLocator(Object* service) noexcept : service_(service) {}  // adopts
  SingleServiceLocator(const SingleServiceLocator&) = delete;
  SingleServiceLocator& operator=(const SingleServiceLocator&) = delete;

  std::uint32_t AddRef() override { return this->Take(); }
  std::uint32_t Release() override { return this->Drop(); }
  zun::result_t QueryInterface(zun::iid_t iid, void** out) override {
    if (!out) return zun::results::kInvalidArgument;
    if (iid != 0 && iid != zun::IServiceLocator::kIid) {
      *out = nullptr;
      return zun::results::kNoInterface;
    }
    *out = static_cast<zun::IServiceLocator*>(this);
    this->Take();
    return zun::results::kOk;
  }
  zun::result_t GetInterface(zun::iid_t iid, std::uint32_t, void** out) override {
    if (!out) return zun::results::kInvalidArgument;
    if (iid != I::kIid) {
      *out = nullptr;
      return zun::results::kNoInterface;
    }
    service_->AddRef();
    *out = static_cast<I*>(service_);
    return zun::results::kOk;
  }

 private:
  friend class Counted<SingleServiceLocator<I, Object>>;
  ~SingleServiceLocator() { service_->Release(); }

  Object* const service_;
};

}  // namespace zunhost

#include "filesystem_services/source/shared_file_accessor/shared_file_accessor.h"

#include "zun/rtl/fs/fs_helpers.h"
#include "zun/rtl/path.h"
#include "zun/rtl/static_factory.h"

namespace zun::filesystem_services {

SharedFileAccessor::SharedFileAccessor(IServiceLocator* locator, std::u16string path,
                                       std::uint32_t lock_timeout_ms)
    : ServiceObject(locator), files_(std::move(path), lock_timeout_ms, tracer()) {}

result_t SharedFileAccessor::GetFileName(wstring_t* name) noexcept {
  if (!name) return results::kInvalidArgument;
  try {
    name->assign(files_.path());
    return results::kOk;
  } catch (...) {
    return ResultFromCaughtException(tracer(), "sfa\t");
  }
}

result_t SharedFileAccessor::Read(PodVector<std::uint8_t>* data, std::uint32_t* version) noexcept {
  if (!data || !version) return results::kInvalidArgument;
  try {
    std::vector<std::uint8_t> bytes;
    std::uint32_t v = 0;
    if (result_t r = files_.Read(bytes, v); Failed(r)) return r;
    data->clear();
    for (std::uint8_t b : bytes) data->push_back(b);
    *version = v;
    return results::kOk;
  } catch (...) {
    return ResultFromCaughtException(tracer(), "sfa\t");
  }
}

result_t SharedFileAccessor::Write(const PodVector<std::uint8_t>* data,
                                   std::uint32_t expected_version) noexcept {
  if (!data) return results::kInvalidArgument;
  try {
    return files_.Write({data->begin(), data->size()}, expected_version);
  } catch (...) {
    return ResultFromCaughtException(tracer(), "sfa\t");
  }
}

result_t SharedFileAccessor::Subscribe(ISharedFileSubscriber* subscriber) noexcept {
  if (!subscriber) return results::kInvalidArgument;
  ZUN_TRACE_ERROR(tracer()) << "sfa\t[accessor:" << __LINE__ << "] Couldn't get monitor";
  return results::kUnspecified;
}

result_t SharedFileAccessor::Unsubscribe(ISharedFileSubscriber* subscriber) noexcept {
  return Subscribe(subscriber);
}

result_t SharedFileAccessorFactory::CreateAccessor(const char16_t* path,
                                                   std::uint32_t lock_timeout_ms,
                                                   ISharedFileAccessor** accessor) noexcept {
  if (!accessor) return results::kInvalidArgument;
  *accessor = nullptr;
  const std::u16string_view name = path ? std::u16string_view(path) : std::u16string_view();
  if (name.empty()) return results::kPathNotFound;
  const std::u16string_view directory = ParentPath(name);
  // A symbolic link counts as the refused reparse point.
  if (!directory.empty() && !system::IsPlainDirectory(directory)) return results::kPathNotFound;
  try {
    SharedFileAccessor* made = nullptr;
    if (result_t r = CreateObject(locator(), &made, std::u16string(name), lock_timeout_ms);
        Failed(r))
      return r;
    *accessor = made;
    return results::kOk;
  } catch (...) {
    return ResultFromCaughtException(tracer(), "sfa\t");
  }
}

result_t GetSharedFileAccessorFactory(clsid_t class_id, IObjectFactory** factory) noexcept {
  if (!factory) return results::kInvalidArgument;
  *factory = nullptr;
  if (class_id != SharedFileAccessorFactory::kClassId) return results::kNotImplemented;
  *factory = StaticFactory<SharedFileAccessorFactory>::Get();
  return results::kOk;
}

}  // namespace zun::filesystem_services

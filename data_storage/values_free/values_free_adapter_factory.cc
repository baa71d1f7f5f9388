#include "data_storage/values_free/values_free_adapter_factory.h"

#include <string_view>

#include "data_storage/values_free/values_free_adapter.h"

namespace zun::data_storage {

result_t ValuesFreeAdapterFactory::CreateAdapter(IStorageNode* node,
                                                 IStorageNode** adapter) noexcept {
  if (!adapter) return results::kInvalidArgument;
  *adapter = nullptr;
  if (!node) return results::kInvalidArgument;
  ValuesFreeAdapter* made = nullptr;
  if (result_t r = CreateObject(locator(), &made, node, std::string_view(), std::uint32_t{0});
      Failed(r)) {
    return r;
  }
  *adapter = made;
  return results::kOk;
}

}  // namespace zun::data_storage

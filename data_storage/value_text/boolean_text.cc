#include "data_storage/value_text/value_text.h"

namespace zun::value_text {

std::string_view BooleanText(bool value) noexcept { return value ? "true" : "false"; }

result_t ParseBoolean(std::string_view text, bool& out) noexcept {
  if (text == "true") {
    out = true;
  } else if (text == "false") {
    out = false;
  } else {
    return results::kUnexpected;
  }
  return results::kOk;
}

}  // namespace zun::value_text

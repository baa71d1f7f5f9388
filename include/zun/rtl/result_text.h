// Result-code texts inside the runtime (the tables are in result_texts.h).
#pragma once

#include "zun/rtl/result.h"
#include "zun/rtl/result_texts.h"
#include "zun/rtl/string.h"

namespace zun {

const char16_t* GetResultCodeText(result_t code) noexcept;
// Expects a platform-family code; any other is a caller error (internal
// check) and still answers from the platform table.
const char16_t* GetPlatformResultCodeText(result_t code) noexcept;
// Fills `out` with the text of `code` and answers it.
wstring_t& ResultCodeToText(result_t code, wstring_t& out);

}  // namespace zun

/*
 * Maps result codes to message text, choosing between the platform's table and the framework's by
 * the kind of code.
 */
#include "zun/rtl/result_text.h"

#include "zun/rtl/internal_check.h"

namespace zun {

const char16_t* GetResultCodeText(result_t code) noexcept { return FrameworkResultText(code); }

const char16_t* GetPlatformResultCodeText(result_t code) noexcept {
  ZUN_INTERNAL_CHECK(IsPlatformResult(code));
  return PlatformResultText(code);
}

wstring_t& ResultCodeToText(result_t code, wstring_t& out) {
  // Replaces whatever the caller's string held; the returned reference is that same string.
  out.clear();
  out.append(IsPlatformResult(code) ? GetPlatformResultCodeText(code) : GetResultCodeText(code));
  return out;
}

}  // namespace zun

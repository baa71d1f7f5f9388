#include "zun/rtl/exception.h"

#include <charconv>
#include <cstdio>

#include "zun/rtl/result_text.h"
#include "zun/rtl/text_conversion.h"

namespace zun {

Exception::Exception(const char* file, int line, wstring_t message)
    : file_(file), line_(line), message_(std::move(message)) {}

Exception::Exception(const Exception& other)
    : std::exception(other),
      file_(other.file_),
      line_(other.line_),
      message_(other.message_),
      nested_(other.nested_ ? other.nested_->Clone() : nullptr) {}

Exception& Exception::operator=(const Exception& other) {
  if (this != &other) {
    std::unique_ptr<Exception> nested(other.nested_ ? other.nested_->Clone() : nullptr);
    file_ = other.file_;
    line_ = other.line_;
    message_ = other.message_;
    nested_ = std::move(nested);
  }
  return *this;
}

Exception::~Exception() = default;

wstring_t& Exception::GetDescription(wstring_t& out) const {
  out = message_;
  return out;
}

wstring_t& ResultCodeException::GetDescription(wstring_t& out) const {
  out = message();
  if (!out.empty()) out.append(u": ");
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08x", static_cast<unsigned>(result_));
  for (const char* p = hex; *p; ++p) out.push_back(static_cast<char16_t>(*p));
  out.append(u" (");
  out.append(ResultText(result_));
  out.append(u")");
  return out;
}

wstring_t DisplayText(const Exception& e) {
  wstring_t text = Widen(e.what());
  text.append(u" - ");
  wstring_t description;
  text.append(e.GetDescription(description));
  text.append(u". At ");
  text.append(Widen(e.file()));
  text.append(u"(");
  char digits[16];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, e.line());
  for (const char* p = digits; p != end; ++p) text.push_back(static_cast<char16_t>(*p));
  text.append(u") ");
  return text;
}

string_t DisplayTextWithCauses(const Exception& e) {
  string_t out;
  for (const Exception* cur = &e; cur; cur = cur->nested()) {
    if (cur != &e) out.append(";");
    string_t narrow;
    const wstring_t display = DisplayText(*cur);
    if (Succeeded(WideToNarrow(display.data(), display.size(), narrow)))
      out.append(narrow);
    else
      out.append("<Exception display text conversion error>");
  }
  return out;
}

}  // namespace zun

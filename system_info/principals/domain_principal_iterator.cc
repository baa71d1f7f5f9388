#include "system_info/principals/domain_principal_iterator.h"

#include <thread>

#include "platform/accounts/sid.h"
#include "platform/check/internal_check.h"
#include "platform/errors/win32_error.h"
#include "zun/rtl/utf8.h"
#include "system_info/principals/account_lookups.h"
#include "system_info/principals/principal.h"
#include "zun/rtl/win32_result.h"

namespace zun::system_info {
namespace {

namespace dir = platform;

constexpr std::uint32_t kPageSize = 200;
constexpr int kBusyRetries = 10;
constexpr dir::DirectoryResult kFail = static_cast<std::int32_t>(0x80004005);
constexpr dir::DirectoryResult kUnexpectedType = static_cast<std::int32_t>(0x8000FFFF);

// Text kinds of column values.
constexpr std::uint32_t kDnString = 1;
constexpr std::uint32_t kCaseExactString = 2;
constexpr std::uint32_t kPrintableString = 4;
constexpr std::uint32_t kNumericString = 5;
constexpr std::uint32_t kProviderSpecific = 25;

constexpr const char* kEnabledPersons =
    "(&(objectClass=user)(objectCategory=person)(userAccountControl:1.2.840.113556.1.4.803:=512)"
    "(!userAccountControl:1.2.840.113556.1.4.803:=2))";

bool IsWin32Facility(dir::DirectoryResult r) { return ((static_cast<std::uint32_t>(r) >> 16) & 0x1FFF) == 7; }

// Thrown as a failed check of `line` unless the translation is success.
void Check(dir::DirectoryResult r, int line) {
  if (r >= 0) return;
  ThrowIfFailedAt(ResultFromDirectory(r), line);
}

}  // namespace

result_t ResultFromDirectory(dir::DirectoryResult r) noexcept {
  if (r >= 0) return r;
  if (IsWin32Facility(r)) return ResultFromWin32Error(static_cast<std::uint32_t>(r) & 0xFFFF);
  return results::kUnspecified;
}

const char* DomainPrincipalIterator::FilterOf(std::uint32_t kinds) noexcept {
  static const std::string both =
      std::string("(|") + kEnabledPersons + "(objectCategory=group))";
  if ((kinds & principal_sources::kUsers) && (kinds & principal_sources::kGroups))
    return both.c_str();
  if (kinds & principal_sources::kGroups) return "(objectCategory=group)";
  return kEnabledPersons;
}

result_t DomainPrincipalIterator::Construct() {
  ZUN_INTERNAL_CHECK(!domain_.empty());
  ZUN_INTERNAL_CHECK(kinds_ != 0);
  ZUN_INTERNAL_CHECK(!search_);
  Check(dir::DirectorySearch::Open(Utf16ToUtf8(domain_), &search_), 108);
  if (!search_) ThrowIfFailedAt(results::kUnspecified, 108);
  Check(search_->SetPageSize(kPageSize), 122);
  Check(search_->Execute(FilterOf(kinds_), {"displayName", "cn", "userPrincipalName",
                                            "sAMAccountName", "objectSid"}),
        130);
  first_row_ = true;
  return results::kOk;
}

dir::DirectoryResult DomainPrincipalIterator::NextRow() {
  dir::DirectoryResult r;
  if (first_row_) {
    first_row_ = false;
    r = search_->GetFirstRow();
  } else {
    r = search_->GetNextRow();
  }
  Check(r, 241);
  return r;
}

dir::DirectoryResult DomainPrincipalIterator::ReadText(const char* name, std::u16string& text) {
  dir::DirectoryColumn column;
  if (const dir::DirectoryResult r = search_->GetColumn(name, &column); r < 0) return r;
  switch (column.type) {
    case kDnString:
    case kCaseExactString:
    case dir::kAdsTypeCaseIgnoreString:
    case kPrintableString:
    case kNumericString:
      text = column.text;
      return dir::kDirectoryOk;
    case kProviderSpecific:
      text.assign(reinterpret_cast<const char16_t*>(column.bytes.data()), column.bytes.size() / 2);
      return dir::kDirectoryOk;
    default:
      return kUnexpectedType;
  }
}

dir::DirectoryResult DomainPrincipalIterator::ReadNames(Row& row) {
  row = Row{};
  dir::DirectoryColumn column;
  if (search_->GetColumn("objectSid", &column) == dir::kDirectoryOk) {
    if (column.type != dir::kAdsTypeOctetString) return kUnexpectedType;
    const platform::SidBytes found(column.bytes.data(), column.bytes.size());
    SidVector sid(platform::GetLengthSid(found));
    if (sid.empty() ||
        !platform::CopySid(static_cast<std::uint32_t>(sid.size()), sid.data(), found))
      return kFail;
    row.sid = std::move(sid);
  }
  if (row.sid.empty()) {
    if (ReadText("userPrincipalName", row.name) == dir::kDirectoryOk) {
      row.name = row.name.substr(0, row.name.find(u'@'));
    } else if (const dir::DirectoryResult r = ReadText("sAMAccountName", row.name); r < 0) {
      return r;
    }
  }
  if (ReadText("displayName", row.display_name) != dir::kDirectoryOk)
    ReadText("cn", row.display_name);
  return dir::kDirectoryOk;
}

result_t DomainPrincipalIterator::MoveNext() noexcept {
  return Guarded(tracer(), nullptr, [&]() -> result_t {
    if (!ZUN_INTERNAL_CHECK(search_ != nullptr)) return results::kInvalidState;
    int busy = 0;
    for (;;) {
      dir::DirectoryResult r = NextRow();
      while (r == dir::kDirectoryNoMoreRows) {
        if (search_->LastError() != platform::kErrorMoreData || ++busy >= kBusyRetries) break;
        std::this_thread::yield();
        r = NextRow();
      }
      if (r == dir::kDirectoryNoMoreRows) return results::kFalse;
      Row row;
      if (const dir::DirectoryResult read = ReadNames(row); read < 0) {
        if (!IsWin32Facility(read)) ThrowIfFailedAt(results::kUnspecified, 186);
        ThrowIfFailedAt(ResultFromDirectory(read), 186);
      }
      if (row.sid.empty() && Failed(LookupSidByName({row.name, domain_}, row.sid))) continue;
      std::uint32_t kind = 0;
      if (Failed(GetPrincipalKind(row.sid, &kind))) continue;
      row.kind = kind;
      row_ = std::move(row);
      return results::kOk;
    }
  });
}

result_t DomainPrincipalIterator::Reset() noexcept {
  if (!ZUN_INTERNAL_CHECK(search_ != nullptr)) return results::kInvalidState;
  first_row_ = true;
  return results::kOk;
}

result_t DomainPrincipalIterator::Current(IPrincipal** principal) noexcept {
  if (!principal) return results::kInvalidArgument;
  if (!ZUN_INTERNAL_CHECK(!row_.sid.empty() || !row_.name.empty())) return results::kInvalidState;
  return Guarded(tracer(), nullptr, [&]() -> result_t {
    InterfacePtr<Principal> made = MakePrincipal(locator(), __LINE__);
    made->set_display_name(row_.display_name);
    if (!row_.sid.empty()) {
      made->set_kind(row_.kind);
      made->set_domain(domain_);
      made->set_sid(row_.sid);
    } else {
      const NameAndDomain names{row_.name, domain_};
      SidVector sid;
      if (result_t r = LookupSidByName(names, sid); Failed(r)) return r;
      made->set_names(names);
      made->set_sid(std::move(sid));
    }
    return HandOut(made, principal);
  });
}

}  // namespace zun::system_info

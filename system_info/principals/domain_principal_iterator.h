// DomainPrincipalIterator: the users and groups of a directory domain, read
// row by row from one search over the whole domain (platform/directory).
// A row that carries its identifier needs no account lookup until a caller
// asks for names.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/directory/directory_search.h"
#include "zun/rtl/object.h"
#include "zun/system_info/principals.h"

namespace zun::system_info {

// The result of a directory call as a result code: success as it is, a
// failure of the Win32 facility as its Win32 number translates, any other
// failure 0x8000004b.
result_t ResultFromDirectory(platform::DirectoryResult result) noexcept;

class DomainPrincipalIterator final
    : public ServiceObject<DomainPrincipalIterator, IPrincipalIterator> {
 public:
  DomainPrincipalIterator(IServiceLocator* locator, std::u16string domain, std::uint32_t kinds)
      : ServiceObject(locator), domain_(std::move(domain)), kinds_(kinds) {}

  // Opens the search; its failure is thrown (lines 108, 122, 130).
  result_t Construct();

  result_t Current(IPrincipal** principal) noexcept override;
  result_t MoveNext() noexcept override;
  result_t Reset() noexcept override;

  // The filter of a mask of principal_sources.
  static const char* FilterOf(std::uint32_t kinds) noexcept;

 private:
  struct Row {
    std::u16string name;
    std::u16string display_name;
    SidVector sid;
    std::uint32_t kind = 0;
  };

  platform::DirectoryResult NextRow();
  platform::DirectoryResult ReadNames(Row& row);
  platform::DirectoryResult ReadText(const char* column, std::u16string& text);

  const std::u16string domain_;
  const std::uint32_t kinds_;
  std::unique_ptr<platform::DirectorySearch> search_;
  bool first_row_ = true;
  Row row_;
};

}  // namespace zun::system_info

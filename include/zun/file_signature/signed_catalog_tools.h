// The signed catalog tools (class 0x21c4b792): signed catalogs added to the
// machine's catalog database and removed from it. The database is the
// catalog directory (default /var/lib/zun/catalogs, writable by root only);
// a catalog is stored under its category as "<category>.cat".
#pragma once

#include "zun/rtl/iobject.h"

namespace zun {

struct ISignedCatalogTools : IObject {
  static constexpr iid_t kIid = 0x4bc0d2f7;

  // Stores a copy of the catalog file `catalogFileName` under
  // `catalogCategory`, replacing the catalog stored there. A category is
  // letters, digits and "._-{}", not starting with "."; ".cat" is added
  // when it does not end so. 0; 0x80000046 for another category or a file
  // that is no signed catalog (the database is then unchanged); 0x80000045
  // when the caller may not change the database; another mapped system
  // error. A failure writes one level-300 record.
  virtual result_t RegisterCatalog(const char16_t* catalogFileName, const char16_t* catalogCategory) = 0;
  // Removes the catalog stored under `catalogCategory`: 0, 0x80010102 when
  // none is, or as above.
  virtual result_t UnregisterCatalog(const char16_t* catalogCategory) = 0;

 protected:
  ~ISignedCatalogTools() = default;
};

namespace class_ids {
inline constexpr clsid_t kSignedCatalogTools = 0x21c4b792;
}  // namespace class_ids

}  // namespace zun

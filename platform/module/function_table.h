// Tables of functions looked up by name in a library loaded at run time: a
// structure whose members are all function pointers (of one size, so that it
// can be walked as an array), with a list of the names in member order.
//
//   #define ZUN_X_FUNCTION(name) decltype(&::name) name = nullptr;
//   struct XFunctions { ... };
//   FillFunctionTable(holder, kNames, std::size(kNames), &g_functions);
//
// Entries whose name is not found are left as they were; a table starts
// with every entry null.
#pragma once

#include <cstddef>

#include "platform/module/module_holder.h"

namespace zun::platform {

// Stores the address of each of `names` found in `holder`'s library into
// entry i of `table` (`count` entries); answers how many were found. An
// empty holder finds none.
std::size_t FillFunctionTable(const ModuleHolder& holder, const char* const* names,
                              std::size_t count, void* table) noexcept;

// How many of the `count` entries of `table` are not null.
std::size_t CountFilledEntries(const void* table, std::size_t count) noexcept;

}  // namespace zun::platform

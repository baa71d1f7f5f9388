// The file a loaded module was loaded from (GetModuleHandleEx with an address
// and GetModuleFileName), from dladdr.
#pragma once

#include <string>
#include <string_view>

namespace zun::platform {

// The path of the loaded object (the module or the program) that holds
// `address`, as it was loaded: the path given to dlopen, or the program's
// own name. Answers true, or false with last error 126 when no loaded object
// holds the address, 8 when memory runs out; `path` is left as it was then.
bool GetModuleFileName(const void* address, std::string& path) noexcept;

// The directory of that object's file (ParentPathOf its path): empty when the
// object was loaded by a bare name. As GetModuleFileName on failure.
bool GetModuleDirectory(const void* address, std::string& directory) noexcept;

}  // namespace zun::platform

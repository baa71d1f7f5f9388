// Internal to platform/registry: the text form of one root's keys and values,
// as kept in its file (docs/formats/registry_files.md).
//
// The parser reads outside input: it is a total function over a byte span.
// It checks every length before it uses it, holds at most what the limits of
// registry_tree.h allow, never recurses on input, and answers false with the
// line of the first fault instead of guessing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/registry/registry_tree.h"

namespace zun::platform::detail {

// The first line of every file.
inline constexpr std::string_view kRegistryFileHeader = "Windows Registry Editor Version 5.00";
// Largest file read or written, and most keys in one (a section names its
// missing parents too, so a small file could otherwise ask for many keys).
inline constexpr std::size_t kMaxRegistryFileSize = 64 * 1024 * 1024;
inline constexpr std::size_t kMaxRegistryKeys = 1000000;

struct RegistryTextError {
  std::size_t line = 0;   // counting from 1; 0 for the file as a whole
  const char* what = "";  // a short reason, for diagnostics
};

// Parses `text` into a new tree named `root_name` ("HKEY_CURRENT_USER"; the
// first name of every section must be it, in any case). An empty text, or
// one of blank lines only, is an empty tree. Null with `error` filled in when
// the text is not a registry file or breaks a limit.
std::unique_ptr<RegistryNode> ParseRegistryText(std::span<const std::uint8_t> text,
                                                std::string_view root_name,
                                                RegistryTextError* error);

// The number of keys of the tree, `root` included.
std::size_t CountKeys(const RegistryNode& root);

// The text of `root`, sections in the order of a walk that puts a key
// before its subkeys and subkeys in their sorted order, values in their
// order. `root.name()` is not used: sections begin with `root_name`.
std::string FormatRegistryText(const RegistryNode& root, std::string_view root_name);

}  // namespace zun::platform::detail

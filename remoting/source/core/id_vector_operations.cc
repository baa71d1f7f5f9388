/*
 * Presents a plain byte vector to the serializer as a container of 16-byte ids, through a table of
 * functions that take the vector as an untyped pointer. Callers count and index in ids while the
 * vector counts in bytes, so the conversion by kIdSize is done here.
 */
#include <limits>

#include "platform/check/internal_check.h"
#include "remoting/source/core/argument_rows.h"
#include "zun/rtl/exception_boundary.h"

namespace zun::remoting::marshal {

namespace {

result_t Resize(void* container, std::uint32_t count) noexcept {
  if (!ZUN_INTERNAL_CHECK(container != nullptr)) return results::kInvalidArgument;
  return Guarded(nullptr, nullptr, [&] {
    // Resizing can throw and this function is noexcept, so it runs inside Guarded. The count is
    // widened before multiplying: 0x10000000 ids times 16 would wrap to 0 in 32 bits.
    static_cast<ByteVector*>(container)->resize(std::size_t{count} * kIdSize);
    return results::kOk;
  });
}

result_t GetCount(const void* container, std::uint32_t* count) noexcept {
  if (!ZUN_INTERNAL_CHECK(container != nullptr && count != nullptr))
    return results::kInvalidArgument;
  // The division drops a partial id at the end: 40 bytes count as 2 ids, and GetElement's bound
  // uses the same quotient.
  const std::size_t n = static_cast<const ByteVector*>(container)->size() / kIdSize;
  if (n > std::numeric_limits<std::uint32_t>::max()) return results::kInvalidSize;
  *count = static_cast<std::uint32_t>(n);
  return results::kOk;
}

result_t GetElement(void* container, std::uint32_t index, void** element) noexcept {
  if (!ZUN_INTERNAL_CHECK(container != nullptr && element != nullptr))
    return results::kInvalidArgument;
  auto& bytes = *static_cast<ByteVector*>(container);
  // The pointer handed out aims into the vector's own storage, so a later Resize may invalidate
  // it. Index 2 gives byte offset 32, which needs at least 48 bytes.
  if (!ZUN_INTERNAL_CHECK(index < bytes.size() / kIdSize)) return results::kInvalidArgument;
  *element = bytes.data() + std::size_t{index} * kIdSize;
  return results::kOk;
}

// A 16-byte id has no descriptor of its own.
result_t ElementDescriptor(const SerializationDescriptor** out) noexcept {
  if (!ZUN_INTERNAL_CHECK(out != nullptr)) return results::kInvalidArgument;
  *out = nullptr;
  return results::kNotFound;
}

result_t ElementSize(std::uint32_t* out) noexcept {
  if (!ZUN_INTERNAL_CHECK(out != nullptr)) return results::kInvalidArgument;
  *out = kIdSize;
  return results::kOk;
}

}  // namespace

constinit const ContainerOperations kIdVectorOperations{&Resize, &GetCount, &GetElement,
                                                        &ElementDescriptor, &ElementSize};

}  // namespace zun::remoting::marshal

// ErrorRecord: what every link of a serializer's error chain holds, whatever
// interfaces the link answers: the result, copies of the failing structure's
// record and row, the serializer's context word and the next link.
#pragma once

#include <cstdint>

#include "zun/rtl/interface_ptr.h"
#include "zun/serialization/serializer_error.h"

namespace zun::serialization {

// `Link` is the reference-counted record class that derives from this.
template <class Link>
class ErrorRecord {
 public:
  // Appends `record` at the end of the chain (taking a reference).
  void Append(Link* record) noexcept {
    ErrorRecord* last = this;
    while (last->next_) last = last->next_.get();
    last->next_.Assign(record);
  }

 protected:
  // `descriptor` and `row` may be null (a failure outside any field).
  // `context` is the element index inside arrays, else 0xFFFFFFFF.
  ErrorRecord(result_t result, const SerializationDescriptor* descriptor,
              const FieldDescriptor* row, std::uint32_t context) noexcept
      : result_(result),
        simple_field_(row && row->flags < field_flags::kSimpleFieldLimit),
        context_(context),
        descriptor_(descriptor ? *descriptor : SerializationDescriptor{}),
        row_(row ? *row : kEndFieldRow) {}
  ~ErrorRecord() = default;

  result_t CopyResult(result_t* result) const noexcept {
    if (!result) return results::kInvalidArgument;
    *result = result_;
    return results::kOk;
  }
  result_t CopyInfo(SerializerErrorInfo* info) const noexcept {
    if (!info) return results::kInvalidArgument;
    info->text.clear();
    info->wide_text.clear();
    info->simple_field = simple_field_;
    info->context = context_;
    info->descriptor = descriptor_;
    info->field = row_;
    return results::kOk;
  }
  // The next link as `Interface` with one reference, or null and 1 at the end.
  template <class Interface>
  result_t CopyNext(Interface** next) const noexcept {
    if (!next) return results::kInvalidArgument;
    *next = nullptr;
    if (!next_) return results::kFalse;
    *next = next_.get();
    (*next)->AddRef();
    return results::kOk;
  }

  result_t result() const noexcept { return result_; }
  Link* next() const noexcept { return next_.get(); }

 private:
  result_t result_;
  bool simple_field_;
  std::uint32_t context_;
  SerializationDescriptor descriptor_;
  FieldDescriptor row_;
  InterfacePtr<Link> next_;
};

// Puts `record` at the end of the chain that starts at `head`, handing over
// the reference the caller holds on it.
template <class Link>
void AppendToChain(InterfacePtr<Link>& head, Link* record) noexcept {
  if (!head) {
    head = InterfacePtr<Link>::Adopt(record);
    return;
  }
  head->Append(record);
  record->Release();
}

}  // namespace zun::serialization

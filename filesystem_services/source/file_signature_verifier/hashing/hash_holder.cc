/*
 * Routes file bytes to a set of digest calculators and hands out the finished digests. The stream
 * overload of Add ends in the virtual byte-wise Add, which looks at the current selection on each
 * call, so a selection changed between two calls affects just the bytes that follow. The
 * continuous holder hooks in at that virtual Add: it feeds its extra MD5 first and then delegates
 * to the base. Init has to succeed before bytes are added, because an empty calculator slot is
 * answered with kNotInitialized and is not filled on demand.
 */
#include "filesystem_services/source/file_signature_verifier/hashing/hash_holder.h"

#include "filesystem_services/source/file_signature_verifier/support/stream_reads.h"
#include "platform/check/internal_check.h"
#include "zun/rtl/exception_boundary.h"

namespace zun::filesystem_services {
namespace {

constexpr std::uint32_t kStreamChunk = 0x100000;

// Fills one calculator slot through the creation function it is given, so Init can treat the three
// algorithms alike. The slot is expected to be empty; the result of the check is not used, and
// clearing the slot makes sure the creator writes into an empty pointer in any case.
result_t Create(IServiceLocator* locator, InterfacePtr<IHashCalculator>& member,
                result_t (*create)(IServiceLocator*, IHashCalculator**)) {
  ZUN_INTERNAL_CHECK(!member);
  member = nullptr;
  return create(locator, member.Out());
}

}  // namespace

result_t HashHolder::Init(IServiceLocator* locator) {
  if (!ZUN_INTERNAL_CHECK(locator != nullptr)) return results::kInvalidArgument;
  // The allocator comes first: if the locator has none, Init ends before any calculator exists.
  if (result_t r = locator->GetInterface(IAllocator::kIid, 0, allocator_.OutVoid()); Failed(r))
    return r;
  if (result_t r = Create(locator, sha1_, &CreateSha1HashCalculator); Failed(r)) return r;
  if (result_t r = Create(locator, sha256_, &CreateSha256HashCalculator); Failed(r)) return r;
  return Create(locator, md5_, &CreateMd5HashCalculator);
}

result_t HashHolder::Add(IIO* stream) {
  if (!stream) return results::kInvalidArgument;
  Bytes buffer{StdAllocator<std::uint8_t>(allocator_.get())};
  try {
    // The resize may throw when memory runs out; the handler turns that into a result code, so
    // callers see failures in one form.
    buffer.resize(kStreamChunk);
  } catch (...) {
    return ResultFromCaughtException();
  }
  return ReadWholeStream(stream, buffer.data(), kStreamChunk,
                         [this](const std::uint8_t* bytes, std::uint32_t size) {
                           // This call is virtual, so with a continuous holder the chunk reaches
                           // the whole-file MD5 as well; false means the bytes are not kept from
                           // it.
                           return Add(bytes, size, false);
                         });
}

result_t HashHolder::Add(const void* bytes, std::uint32_t size, bool) {
  if (selected_ == kAllHashes) {
    for (IHashCalculator* calculator : {sha1_.get(), sha256_.get(), md5_.get()}) {
      if (!ZUN_INTERNAL_CHECK(calculator != nullptr)) return results::kNotInitialized;
      // Calculators earlier in the list have already been given these bytes when a later one
      // fails, so after an error the three digests no longer cover the same data.
      if (result_t r = calculator->AddData(bytes, size); Failed(r)) return r;
    }
    return results::kOk;
  }
  // Two different nulls matter here: a null `member` means the id names none of the three
  // calculators, while an empty pointer behind `member` means Init has not filled that slot.
  const InterfacePtr<IHashCalculator>* member = MemberOf(selected_);
  if (!member) return results::kOk;  // kNoHash or any other id: nothing to feed
  if (!ZUN_INTERNAL_CHECK(*member != nullptr)) return results::kNotInitialized;
  return (*member)->AddData(bytes, size);
}

result_t HashHolder::AddToContinuousHashOnly(const void*, std::uint32_t) { return results::kOk; }

// Works independently of the selection. With SHA-256 selected before the first byte, asking for
// SHA-1 still reaches the SHA-1 calculator, which has then been fed nothing.
result_t HashHolder::Get(clsid_t class_id, HashValue* value) {
  const InterfacePtr<IHashCalculator>* member = MemberOf(class_id);
  if (!member) return results::kInvalidType;
  if (!ZUN_INTERNAL_CHECK(*member != nullptr)) return results::kNotInitialized;
  return (*member)->GetHash(value);
}

result_t HashHolder::GetContinuousHash(clsid_t, HashValue*) { return results::kInvalidType; }

result_t HashHolder::SelectHashByFileHashType(std::uint32_t hash_type) {
  // SHA-384 and SHA-512 have file hash types too, but the holder owns no calculator for them, so
  // they take the default branch.
  switch (hash_type) {
    case hash_types::kSha1:
      selected_ = CLSID_Sha1HashCalculator;
      return results::kOk;
    case hash_types::kSha256:
      selected_ = CLSID_Sha256HashCalculator;
      return results::kOk;
    case hash_types::kMd5:
      selected_ = CLSID_Md5HashCalculator;
      return results::kOk;
    default:
      return results::kUnspecified;
  }
}

// The member of one of the three class ids; null for any other id.
const InterfacePtr<IHashCalculator>* HashHolder::MemberOf(clsid_t class_id) const noexcept {
  switch (class_id) {
    case CLSID_Sha1HashCalculator:
      return &sha1_;
    case CLSID_Sha256HashCalculator:
      return &sha256_;
    case CLSID_Md5HashCalculator:
      return &md5_;
    default:
      return nullptr;
  }
}

ContinuousHashHolder::~ContinuousHashHolder() {
  // The whole-file MD5 goes first, then MD5, SHA-256 and SHA-1.
  whole_file_md5_ = nullptr;
}

// When the base Init fails, the whole-file MD5 created here stays in place, just as the base keeps
// the calculators it made before its own failure.
result_t ContinuousHashHolder::Init(IServiceLocator* locator) {
  if (!ZUN_INTERNAL_CHECK(locator != nullptr)) return results::kInvalidArgument;
  ZUN_INTERNAL_CHECK(!whole_file_md5_);
  whole_file_md5_ = nullptr;
  if (result_t r = CreateMd5HashCalculator(locator, whole_file_md5_.Out()); Failed(r)) return r;
  return HashHolder::Init(locator);
}

result_t ContinuousHashHolder::Add(const void* bytes, std::uint32_t size,
                                   bool exclude_from_continuous) {
  // The flag keeps bytes out of the whole-file MD5, not out of the selected calculators. The
  // opposite case, bytes for the whole-file MD5 alone, goes through AddToContinuousHashOnly.
  if (!exclude_from_continuous) {
    if (result_t r = AddToContinuousHashOnly(bytes, size); Failed(r)) return r;
  }
  return HashHolder::Add(bytes, size, exclude_from_continuous);
}

result_t ContinuousHashHolder::AddToContinuousHashOnly(const void* bytes, std::uint32_t size) {
  if (!ZUN_INTERNAL_CHECK(whole_file_md5_ != nullptr)) return results::kNotInitialized;
  return whole_file_md5_->AddData(bytes, size);
}

result_t ContinuousHashHolder::GetContinuousHash(clsid_t class_id, HashValue* value) {
  if (class_id != CLSID_Md5HashCalculator) return results::kInvalidType;
  if (!ZUN_INTERNAL_CHECK(whole_file_md5_ != nullptr)) return results::kNotInitialized;
  return whole_file_md5_->GetHash(value);
}

// Works through the virtual GetContinuousHash, so a plain holder ends here with kInvalidType and
// the results stay untouched.
result_t GetAdditonalHash(HashHolder& holder, VerificationData& data) {
  if (!ZUN_INTERNAL_CHECK(data.results2 != nullptr)) return results::kInvalidArgument;
  // The temporary digest draws on the same allocator as the vector it is copied into.
  HashValue md5(data.results2->additionalHash.get_allocator().allocator());
  if (result_t r = holder.GetContinuousHash(CLSID_Md5HashCalculator, &md5); Failed(r)) return r;
  data.results2->additionalHashType = hash_types::kMd5;
  try {
    data.results2->additionalHash.assign(md5.bytes.begin(), md5.bytes.end());
  } catch (...) {
    return ResultFromCaughtException();
  }
  return results::kOk;
}

}  // namespace zun::filesystem_services

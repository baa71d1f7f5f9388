// Hash holders: one pass over a file feeds several digests at once.
//
// A plain holder owns a SHA-1, a SHA-256 and an MD5 calculator and passes
// every byte to all three or, once the signature has named its algorithm, to
// the selected one. The continuous holder also keeps the MD5 of the whole
// file, into which the bytes excluded from the Authenticode digest go too.
// A holder belongs to one verification on one thread; it is initialised
// once and never reset (Get finishes a digest).
#pragma once

#include <cstdint>

#include "filesystem_services/source/file_signature_verifier/hashing/hash_calculator.h"
#include "filesystem_services/source/file_signature_verifier/verification/verification_data.h"
#include "zun/rtl/interface_ptr.h"

namespace zun::filesystem_services {

class HashHolder {
 public:
  // The selected hash: a calculator's class id, kAllHashes or kNoHash.
  static constexpr clsid_t kAllHashes = 0;
  static constexpr clsid_t kNoHash = 0xFFFFFFFF;

  HashHolder() = default;
  virtual ~HashHolder() = default;
  HashHolder(const HashHolder&) = delete;
  HashHolder& operator=(const HashHolder&) = delete;

  // Creates the calculators (SHA-1, SHA-256, MD5, in that order). The first
  // failure is answered; those made before it stay.
  virtual result_t Init(IServiceLocator* locator);

  // The whole stream, from its start, in chunks of 1 MiB (ReadWholeStream),
  // each through Add below. 0x80000046 for a null stream.
  result_t Add(IIO* stream);
  // The bytes to the selected calculators: all three (SHA-1, SHA-256, MD5,
  // stopping at the first failure), the one selected, or none. The plain
  // holder ignores the flag.
  virtual result_t Add(const void* bytes, std::uint32_t size, bool exclude_from_continuous);
  // Bytes for the whole-file MD5 alone: the plain holder has none (0).
  virtual result_t AddToContinuousHashOnly(const void* bytes, std::uint32_t size);

  // The digest of the SHA-1, SHA-256 or MD5 calculator; 0x8000005d for any
  // other class id.
  result_t Get(clsid_t class_id, HashValue* value);
  // The whole-file MD5 (class id CLSID_Md5HashCalculator) of a continuous
  // holder; 0x8000005d otherwise.
  virtual result_t GetContinuousHash(clsid_t class_id, HashValue* value);

  // Selects by a file's hash type: 1 SHA-1, 2 SHA-256, 5 MD5; any other type
  // answers 0x8000004b and leaves the selection alone.
  result_t SelectHashByFileHashType(std::uint32_t hash_type);
  void Select(clsid_t selected) noexcept { selected_ = selected; }
  clsid_t selected() const noexcept { return selected_; }

 private:
  const InterfacePtr<IHashCalculator>* MemberOf(clsid_t class_id) const noexcept;

  clsid_t selected_ = kAllHashes;
  InterfacePtr<IHashCalculator> sha1_;
  InterfacePtr<IHashCalculator> sha256_;
  InterfacePtr<IHashCalculator> md5_;
  // For the stream buffer.
  InterfacePtr<IAllocator> allocator_;
};

class ContinuousHashHolder final : public HashHolder {
 public:
  ~ContinuousHashHolder() override;

  // The whole-file MD5 first, then the plain holder's calculators.
  result_t Init(IServiceLocator* locator) override;
  // The whole-file MD5 first (unless excluded; its failure is answered before
  // the selected calculators see the bytes), then as the plain holder.
  result_t Add(const void* bytes, std::uint32_t size, bool exclude_from_continuous) override;
  result_t AddToContinuousHashOnly(const void* bytes, std::uint32_t size) override;
  result_t GetContinuousHash(clsid_t class_id, HashValue* value) override;

 private:
  InterfacePtr<IHashCalculator> whole_file_md5_;
};

// The holder's whole-file MD5 into the extended results: additional hash
// type 5 and its bytes. For data with extended results (0x80000046 without).
result_t GetAdditonalHash(HashHolder& holder, VerificationData& data);

}  // namespace zun::filesystem_services

#include "platform/structured_storage/storage.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace zun::platform {
namespace {

constexpr std::uint32_t kWriteModes = 0x3 | 0x1000 | 0x4000 | 0x20000 | 0x10000;

// The ILockBytes as the reader's source.
class LockBytesSource final : public StorageSource {
 public:
  explicit LockBytesSource(ILockBytes* bytes) : bytes_(bytes) {
    STATSTG stat;
    if (bytes_->Stat(&stat, kStatFlagNoName) == 0) {
      size_ = stat.cbSize;
      CoTaskMemFree(stat.pwcsName);
    }
  }
  std::uint64_t size() const noexcept override { return size_; }
  bool ReadAt(std::uint64_t offset, void* buffer, std::size_t count) noexcept override {
    auto* out = static_cast<std::uint8_t*>(buffer);
    while (count != 0) {
      const std::uint32_t ask = static_cast<std::uint32_t>(std::min<std::size_t>(count, 1u << 30));
      std::uint32_t read = 0;
      if (bytes_->ReadAt(offset, out, ask, &read) < 0 || read == 0 || read > ask) return false;
      out += read;
      offset += read;
      count -= read;
    }
    return true;
  }

 private:
  ILockBytes* bytes_;
  std::uint64_t size_ = 0;
};

struct OpenedFile {
  explicit OpenedFile(ILockBytes* bytes) : source(bytes) {}
  LockBytesSource source;
  CompoundFile file;
};

template <class Interface>
class RefCounted : public Interface {
 public:
  std::uint32_t AddRef() override { return ++count_; }
  std::uint32_t Release() override {
    const std::uint32_t left = --count_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  virtual ~RefCounted() = default;

 private:
  std::atomic<std::uint32_t> count_{1};
};

char16_t* CopyName(const std::u16string& name) {
  auto* copy = static_cast<char16_t*>(CoTaskMemAlloc((name.size() + 1) * sizeof(char16_t)));
  if (copy == nullptr) return nullptr;
  std::copy(name.begin(), name.end(), copy);
  copy[name.size()] = u'\0';
  return copy;
}

void FillStat(const StorageEntry& entry, STATSTG& stat, std::uint32_t flag) {
  stat = STATSTG();
  stat.type = entry.type == StorageEntryType::kStream ? kStgTyStream : kStgTyStorage;
  stat.cbSize = entry.size;
  stat.clsid = entry.clsid;
  stat.grfMode = kStgmShareExclusive;
  if ((flag & kStatFlagNoName) == 0) stat.pwcsName = CopyName(entry.name);
}

char16_t Fold(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

bool EqualIgnoringCase(const std::u16string& a, const char16_t* b) {
  std::size_t i = 0;
  for (; i < a.size(); ++i) {
    if (b[i] == u'\0' || Fold(a[i]) != Fold(b[i])) return false;
  }
  return b[i] == u'\0';
}

class Stream final : public RefCounted<IStream> {
 public:
  Stream(std::shared_ptr<OpenedFile> file, std::uint32_t index) : file_(std::move(file)), index_(index) {}
  StorageFailure Open() { return file_->file.OpenStream(index_, reader_); }

  hresult_t Read(void* buffer, std::uint32_t count, std::uint32_t* read) override {
    if (read) *read = 0;
    if (buffer == nullptr && count != 0) return kEInvalidArg;
    std::size_t done = 0;
    const StorageFailure failure = reader_.ReadAt(position_, buffer, count, done);
    position_ += done;
    if (read) *read = static_cast<std::uint32_t>(done);
    return HresultFromStorageFailure(failure);
  }
  hresult_t Stat(STATSTG* stat, std::uint32_t flag) override {
    if (stat == nullptr) return kEInvalidArg;
    FillStat(*file_->file.entry(index_), *stat, flag);
    return 0;
  }

 private:
  std::shared_ptr<OpenedFile> file_;
  std::uint32_t index_;
  CompoundFile::StreamReader reader_;
  std::uint64_t position_ = 0;
};

class Enumerator final : public RefCounted<IEnumSTATSTG> {
 public:
  Enumerator(std::shared_ptr<OpenedFile> file, std::uint32_t storage)
      : file_(std::move(file)), storage_(storage) {}
  hresult_t Next(std::uint32_t count, STATSTG* out, std::uint32_t* fetched) override {
    if (fetched) *fetched = 0;
    if (out == nullptr) return kEInvalidArg;
    const auto& children = file_->file.entry(storage_)->children;
    std::uint32_t n = 0;
    while (n < count && next_ < children.size()) {
      FillStat(*file_->file.entry(children[next_]), out[n], 0);
      ++n;
      ++next_;
    }
    if (fetched) *fetched = n;
    return n == count ? 0 : kSFalse;
  }

 private:
  std::shared_ptr<OpenedFile> file_;
  std::uint32_t storage_;
  std::size_t next_ = 0;
};

class Storage final : public RefCounted<IStorage> {
 public:
  Storage(std::shared_ptr<OpenedFile> file, std::uint32_t index) : file_(std::move(file)), index_(index) {}

  hresult_t EnumElements(std::uint32_t, void*, std::uint32_t, IEnumSTATSTG** out) override {
    if (out == nullptr) return kEInvalidArg;
    *out = new (std::nothrow) Enumerator(file_, index_);
    return *out ? 0 : static_cast<hresult_t>(0x8007000E);
  }
  hresult_t OpenStream(const char16_t* name, void*, std::uint32_t mode, std::uint32_t,
                       IStream** out) override {
    if (out == nullptr) return kEInvalidArg;
    *out = nullptr;
    if (name == nullptr) return kEInvalidArg;
    if (mode & kWriteModes) return kStgEInvalidFlag;
    const std::uint32_t index = Find(name, StorageEntryType::kStream);
    if (index == 0) return kStgEFileNotFound;
    auto* stream = new (std::nothrow) Stream(file_, index);
    if (stream == nullptr) return static_cast<hresult_t>(0x8007000E);
    const StorageFailure failure = stream->Open();
    if (failure != StorageFailure::kNone) {
      stream->Release();
      return HresultFromStorageFailure(failure);
    }
    *out = stream;
    return 0;
  }
  hresult_t OpenStorage(const char16_t* name, IStorage* priority, std::uint32_t mode,
                        char16_t** exclude, std::uint32_t, IStorage** out) override {
    if (out == nullptr) return kEInvalidArg;
    *out = nullptr;
    if (name == nullptr || priority != nullptr || exclude != nullptr) return kEInvalidArg;
    if (mode & kWriteModes) return kStgEInvalidFlag;
    const std::uint32_t index = Find(name, StorageEntryType::kStorage);
    if (index == 0) return kStgEFileNotFound;
    *out = new (std::nothrow) Storage(file_, index);
    return *out ? 0 : static_cast<hresult_t>(0x8007000E);
  }
  hresult_t Stat(STATSTG* stat, std::uint32_t flag) override {
    if (stat == nullptr) return kEInvalidArg;
    FillStat(*file_->file.entry(index_), *stat, flag);
    return 0;
  }

 private:
  // 0 (the root, never a child) when there is none.
  std::uint32_t Find(const char16_t* name, StorageEntryType type) const {
    const auto& children = file_->file.entry(index_)->children;
    const std::u16string wanted(name);
    for (std::uint32_t child : children) {
      const StorageEntry* entry = file_->file.entry(child);
      if (entry->type == type && entry->name == wanted) return child;
    }
    for (std::uint32_t child : children) {
      const StorageEntry* entry = file_->file.entry(child);
      if (entry->type == type && EqualIgnoringCase(entry->name, name)) return child;
    }
    return 0;
  }

  std::shared_ptr<OpenedFile> file_;
  std::uint32_t index_;
};

}  // namespace

hresult_t HresultFromStorageFailure(StorageFailure failure) noexcept {
  switch (failure) {
    case StorageFailure::kNone: return 0;
    case StorageFailure::kOutOfRange: return kStgEInvalidParameter;
    case StorageFailure::kReadError: return kStgEReadFault;
    case StorageFailure::kCorrupt:
    case StorageFailure::kLimit: return kStgEDocfileCorrupt;
  }
  return kStgEDocfileCorrupt;
}

hresult_t StgOpenStorageOnILockBytes(ILockBytes* bytes, IStorage* priority, std::uint32_t mode,
                                     char16_t** exclude, std::uint32_t reserved, IStorage** out) {
  if (out == nullptr) return kEInvalidArg;
  *out = nullptr;
  if (bytes == nullptr || priority != nullptr || exclude != nullptr || reserved != 0) {
    return kEInvalidArg;
  }
  if (mode & kWriteModes) return kStgEInvalidFlag;
  std::shared_ptr<OpenedFile> opened;
  try {
    opened = std::make_shared<OpenedFile>(bytes);
    const StorageFailure failure = opened->file.Open(opened->source);
    if (failure != StorageFailure::kNone) return HresultFromStorageFailure(failure);
    *out = new Storage(opened, CompoundFile::kRootEntry);
  } catch (const std::bad_alloc&) {
    return static_cast<hresult_t>(0x8007000E);
  }
  return 0;
}

void* CoTaskMemAlloc(std::size_t size) noexcept { return std::malloc(size == 0 ? 1 : size); }
void CoTaskMemFree(void* block) noexcept { std::free(block); }

}  // namespace zun::platform

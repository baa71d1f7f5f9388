#include "platform/structured_storage/compound_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "platform/structured_storage/storage.h"
#include "tools/compound_file/compound_file_writer.h"

namespace zun::platform {
namespace {

using tools::CompoundLayout;
using tools::CompoundNode;
using tools::PutLe32;

std::vector<std::uint8_t> Pattern(std::size_t size, std::uint8_t seed) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 7 + i / 251);
  return bytes;
}

// Root: "small" (100 bytes, mini stream), "big" (10000 bytes), storage
// "sub" (clsid set) holding "inner" (5000 bytes) and "tiny" (1 byte).
CompoundNode SampleTree() {
  CompoundNode sub = CompoundNode::Storage(
      u"sub", {CompoundNode::Stream(u"inner", Pattern(5000, 3)), CompoundNode::Stream(u"tiny", {0x5a})});
  sub.clsid = {0x11223344, 0x5566, 0x7788, {1, 2, 3, 4, 5, 6, 7, 8}};
  return CompoundNode::Storage(u"", {CompoundNode::Stream(u"small", Pattern(100, 1)),
                                     CompoundNode::Stream(u"big", Pattern(10000, 2)), sub});
}

std::vector<std::uint8_t> ReadAll(const CompoundFile& file, std::uint32_t index) {
  CompoundFile::StreamReader reader;
  EXPECT_EQ(file.OpenStream(index, reader), StorageFailure::kNone);
  std::vector<std::uint8_t> out(reader.size() + 10);
  std::size_t done = 0;
  EXPECT_EQ(reader.ReadAt(0, out.data(), out.size(), done), StorageFailure::kNone);
  out.resize(done);
  return out;
}

std::uint32_t Child(const CompoundFile& file, std::uint32_t storage, const std::u16string& name) {
  for (std::uint32_t child : file.entry(storage)->children) {
    if (file.entry(child)->name == name) return child;
  }
  ADD_FAILURE() << "no child";
  return 0;
}

TEST(CompoundFileTest, ReadsTheTreeAndEveryStream) {
  const auto bytes = tools::WriteCompoundFile(SampleTree());
  MemoryStorageSource source(bytes);
  CompoundFile file;
  ASSERT_EQ(file.Open(source), StorageFailure::kNone);
  const StorageEntry* root = file.entry(0);
  ASSERT_EQ(root->type, StorageEntryType::kRoot);
  ASSERT_EQ(root->children.size(), 3u);
  EXPECT_EQ(ReadAll(file, Child(file, 0, u"small")), Pattern(100, 1));
  EXPECT_EQ(ReadAll(file, Child(file, 0, u"big")), Pattern(10000, 2));
  const std::uint32_t sub = Child(file, 0, u"sub");
  EXPECT_EQ(file.entry(sub)->type, StorageEntryType::kStorage);
  EXPECT_EQ(file.entry(sub)->clsid.data1, 0x11223344u);
  EXPECT_EQ(file.entry(sub)->depth, 1u);
  EXPECT_EQ(ReadAll(file, Child(file, sub, u"inner")), Pattern(5000, 3));
  EXPECT_EQ(ReadAll(file, Child(file, sub, u"tiny")), std::vector<std::uint8_t>{0x5a});

  // Reads at an offset, across sector edges, and past the end.
  CompoundFile::StreamReader reader;
  ASSERT_EQ(file.OpenStream(Child(file, 0, u"big"), reader), StorageFailure::kNone);
  std::vector<std::uint8_t> part(700);
  std::size_t done = 0;
  ASSERT_EQ(reader.ReadAt(9500, part.data(), part.size(), done), StorageFailure::kNone);
  ASSERT_EQ(done, 500u);
  EXPECT_TRUE(std::equal(part.begin(), part.begin() + 500, Pattern(10000, 2).begin() + 9500));
  EXPECT_EQ(reader.ReadAt(10000, part.data(), 1, done), StorageFailure::kNone);
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(file.OpenStream(sub, reader), StorageFailure::kOutOfRange);
  EXPECT_EQ(file.OpenStream(1000, reader), StorageFailure::kOutOfRange);
}

TEST(CompoundFileTest, ManyFatSectorsThroughTheDifat) {
  // 8 MiB of streams need more allocation-table sectors than the header lists.
  std::vector<CompoundNode> streams;
  for (int i = 0; i < 8; ++i) {
    streams.push_back(CompoundNode::Stream(u"s" + std::u16string(1, u'0' + i), Pattern(1 << 20, i)));
  }
  const auto bytes = tools::WriteCompoundFile(CompoundNode::Storage(u"", std::move(streams)));
  MemoryStorageSource source(bytes);
  CompoundFile file;
  ASSERT_EQ(file.Open(source), StorageFailure::kNone);
  EXPECT_EQ(ReadAll(file, Child(file, 0, u"s7")), Pattern(1 << 20, 7));
}

CompoundNode Nested(int depth) {
  CompoundNode node = CompoundNode::Stream(u"leaf", {1, 2, 3});
  for (int i = 0; i < depth; ++i) node = CompoundNode::Storage(u"d", {node});
  return CompoundNode::Storage(u"", {node});
}

TEST(CompoundFileTest, NestingIsBounded) {
  struct Case { int depth; StorageFailure expected; } cases[] = {
      {CompoundFile::kMaxNestingDepth - 1, StorageFailure::kNone},
      {CompoundFile::kMaxNestingDepth, StorageFailure::kNone},
      {CompoundFile::kMaxNestingDepth + 1, StorageFailure::kLimit},
      {100, StorageFailure::kLimit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.depth);
    // depth storages below the root: the deepest storage is at depth `depth`.
    const auto bytes = tools::WriteCompoundFile(Nested(c.depth));
    MemoryStorageSource source(bytes);
    CompoundFile file;
    EXPECT_EQ(file.Open(source), c.expected);
  }
}

// Directory ids of SampleTree: 0 root, 1 small, 2 big, 3 sub, 4 inner, 5 tiny.
struct Crafted {
  const char* name;
  std::function<void(std::vector<std::uint8_t>&, const CompoundLayout&)> patch;
  StorageFailure expected;
};

TEST(CompoundFileTest, CraftedFilesAreRefusedByKind) {
  const Crafted cases[] = {
      {"signature", [](auto& b, auto&) { b[0] = 0; }, StorageFailure::kCorrupt},
      {"sector size", [](auto& b, auto&) { tools::PutLe16(b, 30, 20); }, StorageFailure::kCorrupt},
      {"fat sector count past the file", [](auto& b, auto&) { PutLe32(b, 44, 0x00FFFFFF); },
       StorageFailure::kCorrupt},
      {"fat sector past the end", [](auto& b, auto&) { PutLe32(b, 76, 5000); }, StorageFailure::kCorrupt},
      {"directory start past the end", [](auto& b, auto&) { PutLe32(b, 48, 0xFFFFFF00); },
       StorageFailure::kCorrupt},
      {"stream start past the end",
       [](auto& b, auto& l) { PutLe32(b, l.EntryOffset(2) + 116, 100000); }, StorageFailure::kCorrupt},
      {"fat cycle",
       [](auto& b, auto& l) {
         const std::uint32_t first = l.start_sectors[2];
         PutLe32(b, l.FatEntryOffset(first + 5), first);
       },
       StorageFailure::kCorrupt},
      {"directory chain cycle",
       [](auto& b, auto& l) { PutLe32(b, l.FatEntryOffset(l.directory_sector), l.directory_sector); },
       StorageFailure::kCorrupt},
      {"sibling cycle", [](auto& b, auto& l) { PutLe32(b, l.EntryOffset(2) + 72, 1); },
       StorageFailure::kCorrupt},
      {"child is the root", [](auto& b, auto& l) { PutLe32(b, l.EntryOffset(3) + 76, 0); },
       StorageFailure::kCorrupt},
      {"entry reached twice", [](auto& b, auto& l) { PutLe32(b, l.EntryOffset(5) + 72, 1); },
       StorageFailure::kCorrupt},
      {"sibling past the directory", [](auto& b, auto& l) { PutLe32(b, l.EntryOffset(1) + 68, 9999); },
       StorageFailure::kCorrupt},
      {"size beyond the chain", [](auto& b, auto& l) { PutLe32(b, l.EntryOffset(2) + 120, 20000); },
       StorageFailure::kCorrupt},
      {"small size beyond its mini chain",
       [](auto& b, auto& l) { PutLe32(b, l.EntryOffset(5) + 120, 3000); }, StorageFailure::kCorrupt},
      {"two streams share sectors",
       [](auto& b, auto& l) { PutLe32(b, l.EntryOffset(4) + 116, l.start_sectors[2]); },
       StorageFailure::kCorrupt},
      {"name length odd", [](auto& b, auto& l) { tools::PutLe16(b, l.EntryOffset(1) + 64, 7); },
       StorageFailure::kCorrupt},
      {"unknown entry type", [](auto& b, auto& l) { b[l.EntryOffset(1) + 66] = 0; },
       StorageFailure::kCorrupt},
  };
  const CompoundNode tree = SampleTree();
  CompoundLayout layout;
  const auto good = tools::WriteCompoundFile(tree, &layout);
  for (const Crafted& c : cases) {
    SCOPED_TRACE(c.name);
    auto bytes = good;
    c.patch(bytes, layout);
    MemoryStorageSource source(bytes);
    CompoundFile file;
    EXPECT_EQ(file.Open(source), c.expected);
    EXPECT_FALSE(file.is_open());
  }
}

TEST(CompoundFileTest, EveryTruncationIsRefusedOrReadsOnlyWhatIsThere) {
  const auto good = tools::WriteCompoundFile(SampleTree());
  for (std::size_t size = 0; size < good.size(); size += 97) {
    SCOPED_TRACE(size);
    std::vector<std::uint8_t> bytes(good.begin(), good.begin() + size);
    MemoryStorageSource source(bytes);
    CompoundFile file;
    const StorageFailure failure = file.Open(source);
    if (failure != StorageFailure::kNone) continue;
    for (std::uint32_t i = 0; i < file.entry_count(); ++i) {
      CompoundFile::StreamReader reader;
      if (file.OpenStream(i, reader) != StorageFailure::kNone) continue;
      std::vector<std::uint8_t> out(reader.size());
      std::size_t done = 0;
      const StorageFailure read = reader.ReadAt(0, out.data(), out.size(), done);
      EXPECT_TRUE(read == StorageFailure::kNone || read == StorageFailure::kReadError);
    }
  }
}

// The storage calls over an ILockBytes in memory.
class MemoryLockBytes final : public ILockBytes {
 public:
  explicit MemoryLockBytes(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  hresult_t QueryInterface(const Guid&, void**) override { return kENoInterface; }
  std::uint32_t AddRef() override { return 1; }
  std::uint32_t Release() override { return 1; }
  hresult_t ReadAt(std::uint64_t offset, void* buffer, std::uint32_t count, std::uint32_t* read) override {
    const std::size_t n = offset >= bytes_.size() ? 0 : std::min<std::size_t>(count, bytes_.size() - offset);
    if (n) std::memcpy(buffer, bytes_.data() + offset, n);
    if (read) *read = static_cast<std::uint32_t>(n);
    return 0;
  }
  hresult_t WriteAt(std::uint64_t, const void*, std::uint32_t, std::uint32_t*) override { return kENotImpl; }
  hresult_t Flush() override { return kENotImpl; }
  hresult_t SetSize(std::uint64_t) override { return kENotImpl; }
  hresult_t LockRegion(std::uint64_t, std::uint64_t, std::uint32_t) override { return kENotImpl; }
  hresult_t UnlockRegion(std::uint64_t, std::uint64_t, std::uint32_t) override { return kENotImpl; }
  hresult_t Stat(STATSTG* stat, std::uint32_t) override {
    *stat = STATSTG();
    stat->type = kStgTyLockBytes;
    stat->cbSize = bytes_.size();
    return 0;
  }

 private:
  std::vector<std::uint8_t> bytes_;
};

TEST(StorageTest, EnumeratesOpensAndReads) {
  MemoryLockBytes lock_bytes(tools::WriteCompoundFile(SampleTree()));
  IStorage* root = nullptr;
  ASSERT_EQ(StgOpenStorageOnILockBytes(&lock_bytes, nullptr, kStgmShareExclusive, nullptr, 0, &root), 0);
  IEnumSTATSTG* elements = nullptr;
  ASSERT_EQ(root->EnumElements(0, nullptr, 0, &elements), 0);
  STATSTG stats[2];
  std::uint32_t fetched = 0;
  EXPECT_EQ(elements->Next(2, stats, &fetched), 0);
  EXPECT_EQ(fetched, 2u);
  EXPECT_EQ(std::u16string(stats[0].pwcsName), u"small");
  EXPECT_EQ(stats[0].type, kStgTyStream);
  EXPECT_EQ(stats[1].cbSize, 10000u);
  for (auto& s : stats) CoTaskMemFree(s.pwcsName);
  EXPECT_EQ(elements->Next(2, stats, &fetched), kSFalse);
  EXPECT_EQ(fetched, 1u);
  EXPECT_EQ(stats[0].type, kStgTyStorage);
  CoTaskMemFree(stats[0].pwcsName);
  elements->Release();

  IStorage* sub = nullptr;
  ASSERT_EQ(root->OpenStorage(u"SUB", nullptr, kStgmShareExclusive, nullptr, 0, &sub), 0);
  STATSTG stat;
  ASSERT_EQ(sub->Stat(&stat, kStatFlagNoName), 0);
  EXPECT_EQ(stat.pwcsName, nullptr);
  EXPECT_EQ(stat.clsid.data1, 0x11223344u);
  IStream* inner = nullptr;
  ASSERT_EQ(sub->OpenStream(u"inner", nullptr, kStgmShareExclusive, 0, &inner), 0);
  root->Release();  // the sub-storage keeps the file
  sub->Release();
  std::vector<std::uint8_t> got;
  std::uint8_t buffer[4096];
  std::uint32_t read = 0;
  while (inner->Read(buffer, sizeof buffer, &read) == 0 && read != 0) got.insert(got.end(), buffer, buffer + read);
  EXPECT_EQ(got, Pattern(5000, 3));
  inner->Release();
}

TEST(StorageTest, FailuresAsPlatformResults) {
  MemoryLockBytes good(tools::WriteCompoundFile(SampleTree()));
  IStorage* root = nullptr;
  EXPECT_EQ(StgOpenStorageOnILockBytes(&good, nullptr, 0x12, nullptr, 0, &root), kStgEInvalidFlag);
  ASSERT_EQ(StgOpenStorageOnILockBytes(&good, nullptr, kStgmShareExclusive, nullptr, 0, &root), 0);
  IStream* stream = nullptr;
  EXPECT_EQ(root->OpenStream(u"missing", nullptr, kStgmShareExclusive, 0, &stream), kStgEFileNotFound);
  EXPECT_EQ(root->OpenStream(u"sub", nullptr, kStgmShareExclusive, 0, &stream), kStgEFileNotFound);
  root->Release();

  auto bytes = tools::WriteCompoundFile(Nested(100));
  MemoryLockBytes deep(bytes);
  EXPECT_EQ(StgOpenStorageOnILockBytes(&deep, nullptr, kStgmShareExclusive, nullptr, 0, &root),
            kStgEDocfileCorrupt);
  MemoryLockBytes empty({});
  EXPECT_EQ(StgOpenStorageOnILockBytes(&empty, nullptr, kStgmShareExclusive, nullptr, 0, &root),
            kStgEReadFault);
  EXPECT_EQ(root, nullptr);
}

}  // namespace
}  // namespace zun::platform

#include "filesystem_services/source/packed_io/packed_io_factory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "filesystem_services/source/file_signature_verifier/support/stream_reads.h"
#include "filesystem_services/source/packed_io/read_only_memory_io.h"
#include "tools/packed_encoder/packed_encoder.h"
#include "zun/remoting/host_object_proxies.h"
#include "zun/rtl/file_flags.h"
#include "zun/rtl/file_io.h"
#include "zun/rtl/testing/test_services.h"
#include "zun/rtl/text_conversion.h"

namespace zun::filesystem_services {
namespace {

using Bytes = std::vector<std::uint8_t>;
using packed::PackedEntries;

// A file factory that records what it was asked and answers a fixed code.
class RecordingFileFactory final : public zun::testing::StackObject<INfioFileFactory> {
 public:
  result_t CreateFileW(const char16_t* name, std::uint32_t access, std::uint32_t share,
                       std::uint32_t disposition, std::uint32_t flags, IIO** io) override {
    calls.push_back({name ? name : u"", access, share, disposition, flags});
    *io = nullptr;
    return answer;
  }
  struct Call {
    std::u16string name;
    std::uint32_t access, share, disposition, flags;
  };
  std::vector<Call> calls;
  result_t answer = results::kAccessDenied;
};

class FilesLocator final : public zun::testing::StackObject<IServiceLocator> {
 public:
  result_t GetInterface(iid_t iid, std::uint32_t param, void** out) override {
    if (iid == INfioFileFactory::kIid && serve_files) {
      EXPECT_EQ(param, class_ids::kNfioFileFactory);
      return files.QueryInterface(iid, out);
    }
    return base.GetInterface(iid, param, out);
  }
  zun::testing::TestLocator base;
  RecordingFileFactory files;
  bool serve_files = true;
};

Bytes ReadAll(IIO* io) {
  Bytes out, buffer(4096);
  EXPECT_EQ(ReadWholeStream(io, buffer.data(), static_cast<std::uint32_t>(buffer.size()),
                            [&](const std::uint8_t* p, std::uint32_t n) {
                              out.insert(out.end(), p, p + n);
                              return results::kOk;
                            }),
            results::kOk);
  return out;
}

class PackedIoFactoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    IObjectFactory* factory = nullptr;
    ASSERT_EQ(GetPackedIoFactory(class_ids::kPackedIoFactory, &factory), results::kOk);
    ASSERT_EQ(factory->CreateInstance(&locator_, IPackedIoFactory::kIid, factory_.OutVoid()),
              results::kOk);
  }
  void TearDown() override {
    factory_ = nullptr;
    for (const auto& p : paths_) std::remove(p.c_str());
    EXPECT_EQ(locator_.base.outstanding(), 0u);
    EXPECT_EQ(locator_.refs(), 0u);
  }

  // ctest runs each test as a process of its own, side by side: every test
  // writes files under names of its own.
  std::u16string WriteFile(const std::string& name, const Bytes& bytes) {
    const std::string path = ::testing::TempDir() +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                             "." + std::to_string(getpid()) + "." + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_TRUE(f);
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    paths_.push_back(path);
    return std::u16string(Widen(path).view());
  }

  InterfacePtr<IIO> OpenPlain(const std::u16string& path) {
    InterfacePtr<IIO> io;
    EXPECT_EQ(CreateIOFromFile(path, file_flags::ReadAccess | file_flags::ShareRead,
                               file_flags::OpenExisting, file_flags::Normal, io.Out()),
              results::kOk);
    return io;
  }

  FilesLocator locator_;
  InterfacePtr<IPackedIoFactory> factory_;
  std::vector<std::string> paths_;
};

const Bytes kData = {'p', 'a', 'c', 'k', 'e', 'd', ' ', 'd', 'a', 't', 'a'};

TEST_F(PackedIoFactoryTest, OpenFileGivesTheOneEntry) {
  const auto path = WriteFile("one.sqz", tools::MakeContainer(PackedEntries{{"one", kData}}));
  InterfacePtr<IIO> io;
  ASSERT_EQ(factory_->OpenFile(path.c_str(), file_flags::ReadAccess, 0, io.Out()), results::kOk);
  EXPECT_EQ(ReadAll(io.get()), kData);
  // The stream outlives the factory.
  factory_ = nullptr;
  EXPECT_EQ(ReadAll(io.get()), kData);
}

TEST_F(PackedIoFactoryTest, OpenFileRefusals) {
  const auto one = WriteFile("one.sqz", tools::MakeContainer(PackedEntries{{"one", kData}}));
  const auto two =
      WriteFile("two.sqz", tools::MakeContainer(PackedEntries{{"a", kData}, {"b", kData}}));
  const auto empty_entry = WriteFile("empty.sqz", tools::MakeContainer(PackedEntries{{"e", {}}}));
  const auto plain = WriteFile("plain.txt", kData);
  struct Case {
    const char* name;
    const char16_t* path;
    std::uint32_t access;
    result_t expected;
  } cases[] = {
      {"read with shared read", one.c_str(), 0x10001, results::kUnexpected},
      {"null path", nullptr, file_flags::ReadAccess, results::kInvalidArgument},
      {"empty path", u"", file_flags::ReadAccess, results::kInvalidArgument},
      {"unpaired surrogate", u"\xD800", file_flags::ReadAccess, results::kInvalidArgument},
      {"two entries", two.c_str(), file_flags::ReadAccess, results::kUnspecified},
      {"one empty entry", empty_entry.c_str(), file_flags::ReadAccess, results::kUnspecified},
      {"not a container", plain.c_str(), file_flags::ReadAccess, results::kUnspecified},
      {"missing", u"/nonexistent/x.sqz", file_flags::ReadAccess, results::kUnspecified},
  };
  for (const auto& c : cases) {
    IIO* io = reinterpret_cast<IIO*>(0x1);  // left alone on failure
    EXPECT_EQ(factory_->OpenFile(c.path, c.access, 0, &io), c.expected) << c.name;
    EXPECT_EQ(io, reinterpret_cast<IIO*>(0x1)) << c.name;
  }
  EXPECT_EQ(factory_->OpenFile(one.c_str(), file_flags::ReadAccess, 0, nullptr),
            results::kInvalidArgument);
  EXPECT_TRUE(locator_.files.calls.empty());
}

TEST_F(PackedIoFactoryTest, OpenFileOrPlainFallsBackToTheFileFactory) {
  const auto two =
      WriteFile("two.sqz", tools::MakeContainer(PackedEntries{{"a", kData}, {"b", kData}}));
  InterfacePtr<IIO> io;
  EXPECT_EQ(factory_->OpenFileOrPlain(two.c_str(), file_flags::ReadAccess, 4, io.Out()),
            results::kAccessDenied);
  ASSERT_EQ(locator_.files.calls.size(), 1u);
  const auto& call = locator_.files.calls[0];
  EXPECT_EQ(call.name, two);
  EXPECT_EQ(call.access, file_flags::ReadAccess);
  EXPECT_EQ(call.share, 1u);
  EXPECT_EQ(call.disposition, 4u);
  EXPECT_EQ(call.flags, 0u);

  // A packed file never reaches the file factory; without one the packed
  // failure stands.
  const auto one = WriteFile("one.sqz", tools::MakeContainer(PackedEntries{{"one", kData}}));
  EXPECT_EQ(factory_->OpenFileOrPlain(one.c_str(), file_flags::ReadAccess, 4, io.Out()),
            results::kOk);
  EXPECT_EQ(locator_.files.calls.size(), 1u);
  locator_.serve_files = false;
  EXPECT_EQ(factory_->OpenFileOrPlain(two.c_str(), file_flags::ReadAccess, 4, io.Out()),
            results::kUnspecified);
}

TEST_F(PackedIoFactoryTest, OpenStreamCases) {
  const Bytes packed = tools::MakeContainer(PackedEntries{{"one", kData}});
  const Bytes two = tools::MakeContainer(PackedEntries{{"a", kData}, {"b", kData}});
  InterfacePtr<IIO> io;
  {
    auto in = OpenPlain(WriteFile("s1.sqz", packed));
    ASSERT_EQ(factory_->OpenStream(in.get(), io.Out()), results::kOk);
    EXPECT_EQ(ReadAll(io.get()), kData);
  }
  {
    auto in = OpenPlain(WriteFile("s2.txt", kData));
    ASSERT_EQ(factory_->OpenStream(in.get(), io.Out()), results::kFalse);
    EXPECT_EQ(ReadAll(io.get()), kData);
  }
  {
    // A plausible header with a bad checksum: only the header's part is kept.
    Bytes bad = packed;
    bad[bad.size() - 1] ^= 1;
    bad.insert(bad.end(), 5, 'z');
    auto in = OpenPlain(WriteFile("s3.sqz", bad));
    ASSERT_EQ(factory_->OpenStream(in.get(), io.Out()), results::kFalse);
    std::uint64_t size = 0;
    io->GetSize(&size);
    EXPECT_EQ(size, packed.size());
  }
  struct Case {
    const char* name;
    Bytes bytes;
    std::int64_t start;
  } failing[] = {{"empty", {}, 0}, {"two entries", two, 0}, {"not at its start", kData, 3}};
  for (const auto& c : failing) {
    auto in = OpenPlain(WriteFile("f.bin", c.bytes));
    in->Seek(0, c.start, nullptr);
    IIO* out = nullptr;
    EXPECT_EQ(factory_->OpenStream(in.get(), &out), results::kUnspecified) << c.name;
    EXPECT_EQ(out, nullptr) << c.name;
  }
  EXPECT_EQ(factory_->OpenStream(nullptr, io.Out()), results::kInvalidArgument);
}

class ReadOnlyMemoryIoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Bytes bytes(100);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
    ASSERT_EQ(ReadOnlyMemoryIo::Create(&locator_, bytes, io_.Out()), results::kOk);
  }
  void TearDown() override {
    io_ = nullptr;
    EXPECT_EQ(locator_.outstanding(), 0u);
  }
  zun::testing::TestLocator locator_;
  InterfacePtr<IIO> io_;
};

TEST_F(ReadOnlyMemoryIoTest, ReadsUpToTheEndAndFailsThere) {
  std::uint8_t buffer[10];
  std::uint32_t done = 99;
  ASSERT_EQ(io_->Seek(0, 95, nullptr), results::kOk);
  EXPECT_EQ(io_->Read(buffer, 10, &done), results::kOk);
  EXPECT_EQ(done, 5u);
  EXPECT_EQ(buffer[0], 95);
  EXPECT_EQ(io_->Read(buffer, 10, &done), results::kUnspecified);
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(io_->Read(buffer, 10, nullptr), results::kInvalidArgument);
}

TEST_F(ReadOnlyMemoryIoTest, SeeksWrapModulo32BitsAndStayInside) {
  std::uint64_t pos = 0;
  EXPECT_EQ(io_->Seek(2, 0, &pos), results::kOk);
  EXPECT_EQ(pos, 100u);
  EXPECT_EQ(io_->Seek(2, -1, &pos), results::kOk);
  EXPECT_EQ(pos, 99u);
  EXPECT_EQ(io_->Seek(0, 0, nullptr), results::kOk);
  EXPECT_EQ(io_->Seek(1, -1, &pos), results::kUnspecified);
  EXPECT_EQ(io_->Seek(0, 101, &pos), results::kUnspecified);
  EXPECT_EQ(io_->Seek(0, 0x100000010LL, &pos), results::kOk);  // the low half counts
  EXPECT_EQ(pos, 0x10u);
  EXPECT_EQ(io_->Seek(7, 50, &pos), results::kOk);  // an unknown origin keeps the position
  EXPECT_EQ(pos, 0x10u);
  io_->GetPosition(&pos);
  EXPECT_EQ(pos, 0x10u);
}

TEST_F(ReadOnlyMemoryIoTest, RefusesChangesAndIsReadWholeByTheWholeStreamReader) {
  std::uint32_t done = 0;
  EXPECT_EQ(io_->Write("x", 1, &done), results::kNotSupported);
  EXPECT_EQ(io_->SetSize(5), results::kNotSupported);
  EXPECT_EQ(io_->Flush(), results::kNotSupported);
  io_->Seek(0, 40, nullptr);
  EXPECT_EQ(ReadAll(io_.get()).size(), 100u);  // it stops at the size, not at the failing end
  IIO* none = nullptr;
  EXPECT_EQ(ReadOnlyMemoryIo::Create(&locator_, {}, &none), results::kUnspecified);
  EXPECT_EQ(none, nullptr);
}

}  // namespace
}  // namespace zun::filesystem_services

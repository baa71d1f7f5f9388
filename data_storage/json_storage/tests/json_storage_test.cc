/*
 * Tests the storage from the outside: nodes and values go in through IStorageNode, Flush writes
 * them, and the resulting text is compared byte for byte or opened again. JsonStorageTest supplies
 * helpers over in-memory streams and one test locator, and checks after each test that nothing
 * made through that locator is left. JsonFileTest adds a directory of its own per test for the
 * file and string cases, and clears the fault hook that makes chosen steps of a file replacement
 * fail. Nodes are reference-counted, so the inner scopes in some tests decide when a storage ends.
 */
#include "data_storage/json_storage/json_storage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "data_storage/json_storage/json_storage_factory.h"
#include "data_storage/json_storage/json_storage_open.h"
#include "data_storage/storage_node/file_replace.h"
#include "data_storage/storage_node/tests/memory_io.h"
#include "platform/thread/thread_id.h"
#include "zun/rtl/testing/test_services.h"

namespace zun::data_storage {
namespace {

namespace tags = variant_tags;
using testing::MemoryIO;

using Node = InterfacePtr<IStorageNode>;

class JsonStorageTest : public ::testing::Test {
 protected:
  // Runs after the test body, when its local Node pointers are gone, so a count other than zero
  // means a reference or block was leaked.
  void TearDown() override {
    EXPECT_EQ(locator_.outstanding(), 0u);
    EXPECT_EQ(locator_.allocator.live_blocks(), 0);
  }

  InterfacePtr<MemoryIO> Stream(std::string text = {}) {
    return InterfacePtr<MemoryIO>::Adopt(new MemoryIO(std::move(text)));
  }
  // The helpers use EXPECT, because the ASSERT macros return without a value and do not compile in
  // a function that returns one.
  Node Create(IIO* io, const JsonStorageOptions* options = nullptr, bool auto_flush = false) {
    Node node;
    EXPECT_EQ(CreateJsonStorage(&locator_, io, options, auto_flush, node.Out()), results::kOk);
    return node;
  }
  Node Open(IIO* io, bool read_only = false) {
    Node node;
    EXPECT_EQ(OpenJsonStorage(&locator_, io, read_only, nullptr, false, node.Out()), results::kOk);
    return node;
  }
  static Node Add(IStorageNode* parent, const char* name) {
    Node child;
    EXPECT_EQ(parent->AddNode(name, child.Out()), results::kOk) << name;
    return child;
  }
  // Asks twice: with no buffer the size comes back including the terminator, after the copy it
  // comes back without it. For "a.b" that is 4, then 3, and the resize cuts off the extra
  // character.
  static std::string Name(IStorageNode* node) {
    std::uint32_t size = 0;
    EXPECT_EQ(node->GetName(nullptr, &size), results::kOk);
    std::string name(size, '\0');
    EXPECT_EQ(node->GetName(name.data(), &size), results::kOk);
    name.resize(size);
    return name;
  }

  zun::testing::TestLocator locator_;
};

TEST_F(JsonStorageTest, NewStorageFlushedAtOnceWritesAnEmptyObject) {
  // The old text has 11 characters and the new one 4, so the comparison fails if Flush only
  // overwrites the start without truncating.
  auto io = Stream("old content");
  Node root = Create(io.get());
  EXPECT_EQ(root->Flush(), results::kOk);
  EXPECT_EQ(io->data(), "{\n\n}");
}

// The layout example of the document model, made through the storage.
TEST_F(JsonStorageTest, DefaultLayoutIsByteExact) {
  auto io = Stream();
  Node root = Create(io.get());
  ASSERT_EQ(root->SetValue("a", Variant::Of<tags::kInt32>(1), nullptr), results::kOk);
  Node b = Add(root.get(), "b");
  // The first name 0000 makes b an array, so its names are not written; c gets no members and is
  // written as null.
  ASSERT_EQ(b->SetValue("0000", Variant::Of<tags::kInt32>(1), nullptr), results::kOk);
  ASSERT_EQ(b->SetValue("0001", Variant::Of<tags::kInt32>(2), nullptr), results::kOk);
  Node c = Add(root.get(), "c");
  ASSERT_EQ(root->Flush(), results::kOk);
  // A bracket on its own line stands four columns past its key, and members two past the bracket:
  // key b at 2, its bracket at 6, its elements at 8.
  EXPECT_EQ(io->data(),
            "{\n"
            "  \"a\": 1,\n"
            "  \"b\": \n"
            "      [\n"
            "        1,\n"
            "        2\n"
            "      ],\n"
            "  \"c\": null\n"
            "}");

  const JsonStorageOptions compact{-1, -1, 0};
  auto io2 = Stream();
  Node other = Create(io2.get(), &compact);
  ASSERT_EQ(other->SetValue("a", Variant::Of<tags::kInt32>(1), nullptr), results::kOk);
  ASSERT_EQ(other->SetValue("b", Variant::Of<tags::kString>(string_t("x")), nullptr), results::kOk);
  ASSERT_EQ(other->Flush(), results::kOk);
  EXPECT_EQ(io2->data(), R"({"a":1,"b":"x"})");
}

TEST_F(JsonStorageTest, ValueReadsBackInAnyRequestedType) {
  auto io = Stream();
  {
    Node root = Create(io.get());
    ASSERT_EQ(root->SetValue("port", Variant::Of<tags::kInt32>(-5), nullptr), results::kOk);
    ASSERT_EQ(root->Flush(), results::kOk);
  }
  EXPECT_EQ(io->data(), "{\n  \"port\": -5\n}");
  // Opening reads from the stream's current position, so it has to go back to the start after the
  // flush.
  io->Seek(0, 0, nullptr);
  Node root = Open(io.get(), true);
  std::int32_t number = 0;
  Variant as_number = Variant::Reference<tags::kInt32>(&number);
  ASSERT_EQ(root->GetValue("port", &as_number, nullptr), results::kOk);
  EXPECT_EQ(number, -5);
  // Reading goes by the type asked for, not the type written, so the Int32 comes back as wide text
  // too; 0u picks the value by index instead of name.
  Variant as_text = Variant::Of<tags::kWideString>(wstring_t());
  ASSERT_EQ(root->GetValue(0u, &as_text, nullptr), results::kOk);
  EXPECT_EQ(as_text.Value<tags::kWideString>()->view(), u"-5");
}

TEST_F(JsonStorageTest, SetValueReplacesTheValueOfThatName) {
  auto io = Stream();
  Node root = Create(io.get());
  ASSERT_EQ(root->SetValue("v", Variant::Of<tags::kUInt32>(1), nullptr), results::kOk);
  ASSERT_EQ(root->SetValue("v", Variant::Of<tags::kUInt32>(2), nullptr), results::kOk);
  std::uint32_t count = 0;
  ASSERT_EQ(root->GetValuesCount(&count), results::kOk);
  EXPECT_EQ(count, 1u);
  Variant read = Variant::Of<tags::kUInt32>(0);
  ASSERT_EQ(root->GetValue("v", &read, nullptr), results::kOk);
  EXPECT_EQ(*read.Value<tags::kUInt32>(), 2u);
}

TEST_F(JsonStorageTest, ZeroNamesMakeAnArrayThatOnlyGrowsAtItsEnd) {
  auto io = Stream();
  Node root = Create(io.get());
  Node list = Add(root.get(), "list");
  for (const char* name : {"0000", "0001", "0002"}) Add(list.get(), name);
  Node refused;
  // The next free index is 3, so 0005 would leave a gap and is refused; the count shows that
  // nothing was added.
  EXPECT_EQ(list->AddNode("0005", refused.Out()), results::kInvalidArgument);
  std::uint32_t count = 0;
  ASSERT_EQ(list->GetNodesCount(&count), results::kOk);
  EXPECT_EQ(count, 3u);
  char name[5];
  std::uint32_t size = 0;
  // A size of 0 is a question, answered with kOk and 5: four characters and the terminator. With 5
  // the name is copied and the size becomes 4. With 3, too small but not 0, the call fails and
  // gives the needed 5 again.
  ASSERT_EQ(list->GetNodeName(1, name, &size), results::kOk);
  EXPECT_EQ(size, 5u);
  ASSERT_EQ(list->GetNodeName(1, name, &size), results::kOk);
  EXPECT_STREQ(name, "0001");
  EXPECT_EQ(size, 4u);
  size = 3;
  EXPECT_EQ(list->GetNodeName(1, name, &size), results::kBufferTooSmall);
  EXPECT_EQ(size, 5u);
  Node second;
  // An array element is found by number, so "1" reaches 0001, but its own name keeps the four
  // digits.
  ASSERT_EQ(list->GetNode("1", second.Out()), results::kOk);
  EXPECT_EQ(Name(second.get()), "list.0001");
}

TEST_F(JsonStorageTest, NodeNamesArePaths) {
  auto io = Stream();
  Node root = Create(io.get());
  Node b = Add(Add(root.get(), "a").get(), "b");
  EXPECT_EQ(Name(b.get()), "a.b");
  EXPECT_EQ(Name(root.get()), "");
}

TEST_F(JsonStorageTest, NodesAndValuesAreKeptApart) {
  auto io = Stream();
  Node root = Create(io.get());
  Add(root.get(), "object");
  ASSERT_EQ(root->SetValue("scalar", Variant::Of<tags::kBool>(true), nullptr), results::kOk);
  Variant value = Variant::Of<tags::kBool>(false);
  EXPECT_EQ(root->GetValue("object", &value, nullptr), results::kNotFound);
  Node node;
  EXPECT_EQ(root->GetNode("scalar", node.Out()), results::kNotFound);
  EXPECT_EQ(root->GetNode("missing", node.Out()), results::kNotFound);
  EXPECT_EQ(root->GetValue("missing", &value, nullptr), results::kNotFound);
  EXPECT_EQ(root->RemoveNode("missing"), results::kNotFound);
}

TEST_F(JsonStorageTest, UniqueIdOptionDropsThatValue) {
  auto io = Stream();
  const JsonStorageOptions options{-1, -1, JsonStorageOptions::kDropUniqueId};
  Node root = Create(io.get(), &options);
  // The dropped value still answers kOk, so callers need not know about the option.
  EXPECT_EQ(root->SetValue("unique_id", Variant::Of<tags::kUInt32>(7), nullptr), results::kOk);
  EXPECT_EQ(root->SetValue("kept", Variant::Of<tags::kUInt32>(7), nullptr), results::kOk);
  ASSERT_EQ(root->Flush(), results::kOk);
  EXPECT_EQ(io->data(), R"({"kept":7})");
}

TEST_F(JsonStorageTest, ReadOnlyStorageNeverWrites) {
  auto io = Stream(R"({"a":1})");
  Node root = Open(io.get(), true);
  // Read-only limits writing out, not editing: the change succeeds in memory, then Flush refuses
  // and no write reaches the stream.
  ASSERT_EQ(root->SetValue("a", Variant::Of<tags::kInt32>(2), nullptr), results::kOk);
  EXPECT_EQ(root->Flush(), results::kInvalidState);
  EXPECT_EQ(io->writes, 0);
}

TEST_F(JsonStorageTest, FailedTruncationIsTracedAndKeepsTheStorageModified) {
  auto io = Stream("previous");
  Node root = Create(io.get());
  io->fail_set_size = true;
  EXPECT_EQ(root->Flush(), results::kAccessDenied);
  // Truncation comes before the first write, so a failure there leaves the old text whole. The
  // storage stays modified, which lets the second Flush below do its work.
  EXPECT_EQ(io->data(), "previous");
  EXPECT_TRUE(static_cast<JsonStorage*>(root.get())->modified());
  const std::string line = locator_.tracer.last();
  // The trace line holds the checked expression as text, so renaming m_outputIO or rewording that
  // check in the storage breaks the match here.
  EXPECT_EQ(line.find("source\\json_storage:"), 0u) << line;
  EXPECT_NE(line.find("(m_outputIO->SetSize(0)),(ZUN_SUCCEEDED(_result)) failed: result = "
                      "0x80000045, failed to truncate output io"),
            std::string::npos)
      << line;
  io->fail_set_size = false;
  EXPECT_EQ(root->Flush(), results::kOk);
  EXPECT_FALSE(static_cast<JsonStorage*>(root.get())->modified());
}

TEST_F(JsonStorageTest, ShortWriteFailsTheFlush) {
  auto io = Stream();
  Node root = Create(io.get());
  io->write_limit = 1;
  EXPECT_EQ(root->Flush(), results::kOutOfMemory);
}

TEST_F(JsonStorageTest, ChildKeepsTheDocumentAlive) {
  auto io = Stream();
  Node child;
  {
    Node root = Create(io.get());
    // root and a are released by the end of this scope; only b is left to hold the document, and
    // flushing b writes the whole document, not just b's part.
    child = Add(Add(root.get(), "a").get(), "b");
  }
  ASSERT_EQ(child->SetValue("x", Variant::Of<tags::kUInt8>(9), nullptr), results::kOk);
  ASSERT_EQ(child->Flush(), results::kOk);
  // A first member's object opens on the key's line.
  EXPECT_EQ(io->data(),
            "{\n  \"a\": {\n        \"b\": {\n              \"x\": 9\n"
            "            }\n      }\n}");
}

TEST_F(JsonStorageTest, NodeOfARemovedMemberAnswersInvalidState) {
  auto io = Stream();
  Node root = Create(io.get());
  Node a = Add(root.get(), "a");
  Node deep = Add(a.get(), "deep");
  Node kept = Add(root.get(), "kept");
  // Removing a also cuts off deep beneath it, though only a was named. The old pointers can still
  // be called and answer kInvalidState, while the sibling kept goes on working.
  ASSERT_EQ(root->RemoveNode("a"), results::kOk);
  std::uint32_t count = 0;
  EXPECT_EQ(a->GetNodesCount(&count), results::kInvalidState);
  EXPECT_EQ(deep->SetValue("x", Variant::Of<tags::kBool>(true), nullptr), results::kInvalidState);
  EXPECT_EQ(kept->GetNodesCount(&count), results::kOk);
  // A value set over a node member orphans that node too.
  ASSERT_EQ(root->SetValue("kept", Variant::Of<tags::kBool>(true), nullptr), results::kOk);
  Node none;
  EXPECT_EQ(kept->AddNode("x", none.Out()), results::kInvalidState);
}

TEST_F(JsonStorageTest, OpeningRefusesWhatIsNotADocument) {
  struct Case {
    std::string text;
    result_t expected;
  };
  // Scalars at the root are refused although they are valid JSON, and empty input has a code of
  // its own. The long run of brackets must end in an error, not in an exhausted stack.
  const Case cases[] = {
      {"5", results::kUnexpected},
      {"\"text\"", results::kUnexpected},
      {"null", results::kUnexpected},
      {"", results::kInvalidState},
      {R"({"a":1 "b":2})", results::kUnexpected},
      {std::string(100000, '['), results::kUnexpected},
  };
  for (const Case& c : cases) {
    auto io = Stream(c.text);
    Node node;
    EXPECT_EQ(OpenJsonStorage(&locator_, io.get(), false, nullptr, false, node.Out()), c.expected)
        << c.text.substr(0, 20);
    EXPECT_FALSE(node);
  }
}

TEST_F(JsonStorageTest, ReadsAStreamThatDeliversLittleAtATime) {
  auto io = Stream(R"({"list":[{"v":1},{"v":2}],"name":"x"})");
  // At three bytes a read, the 37 characters take at least 13 reads, so names and values are split
  // between them.
  io->read_chunk = 3;
  Node root = Open(io.get(), true);
  Node list;
  ASSERT_EQ(root->GetNode("list", list.Out()), results::kOk);
  std::uint32_t count = 0;
  ASSERT_EQ(list->GetNodesCount(&count), results::kOk);
  EXPECT_EQ(count, 2u);
}

TEST_F(JsonStorageTest, AutoFlushWritesOnLastRelease) {
  auto io = Stream();
  {
    Node root;
    ASSERT_EQ(CreateJsonStorage(&locator_, io.get(), nullptr, true, root.Out()), results::kOk);
    Node child = Add(root.get(), "a");
    // The child still holds the document, so releasing the root writes nothing; the write comes
    // when child goes at the end of the scope.
    root.reset();
    EXPECT_EQ(io->data(), "");
  }
  EXPECT_EQ(io->data(), "{\n  \"a\": null\n}");
}

TEST_F(JsonStorageTest, NestingStopsAtTheWritersLimit) {
  auto io = Stream();
  Node node = Create(io.get());
  // depth counts the root as 1, so stopping at 512 means 511 nested nodes were added. The bound of
  // 600 ends the loop if no limit is met. The last Flush proves that the deepest document allowed
  // can still be written.
  int depth = 1;
  for (; depth < 600; ++depth) {
    Node child;
    const result_t r = node->AddNode("n", child.Out());
    if (Failed(r)) {
      EXPECT_EQ(r, results::kUnspecified);
      break;
    }
    node = child;
  }
  EXPECT_EQ(depth, 512);
  EXPECT_EQ(node->Flush(), results::kOk);
}

TEST_F(JsonStorageTest, FormatterTakesOverTheText) {
  struct Upper final : IValueFormatter {
    result_t Format(const Variant&, char* buffer, std::uint32_t* size) override {
      const std::string text(300, 'x');
      // A call may come with too small a buffer: the needed 301, 300 characters and a terminator,
      // goes back in *size, and the caller is expected to try again.
      if (*size < text.size() + 1) {
        *size = static_cast<std::uint32_t>(text.size() + 1);
        return results::kBufferTooSmall;
      }
      std::memcpy(buffer, text.c_str(), text.size() + 1);
      return results::kOk;
    }
    result_t Parse(const char* text, std::uint32_t length, Variant* value) override {
      *value->Value<tags::kUInt32>() = length;
      (void)text;
      return results::kOk;
    }
  } formatter;
  auto io = Stream();
  Node root = Create(io.get());
  ASSERT_EQ(root->SetValue("f", Variant::Of<tags::kUInt32>(1), &formatter), results::kOk);
  Variant read = Variant::Of<tags::kUInt32>(0);
  // Parse stores the length it was given, so 300 shows that the whole text from Format was kept
  // and that the terminator is not counted; the value 1 set above plays no part.
  ASSERT_EQ(root->GetValue("f", &read, &formatter), results::kOk);
  EXPECT_EQ(*read.Value<tags::kUInt32>(), 300u);
}

TEST_F(JsonStorageTest, FactoryChecksItsArguments) {
  JsonStorageFactory* factory = nullptr;
  ASSERT_EQ(CreateObject(&locator_, &factory), results::kOk);
  auto held = InterfacePtr<JsonStorageFactory>::Adopt(factory);
  IJsonStorageFactory* first = factory;
  Node node;
  EXPECT_EQ(first->CreateStorage(nullptr, nullptr, node.Out()), results::kInvalidArgument);
  auto io = Stream(R"({"a":{}})");
  EXPECT_EQ(first->OpenStorage(io.get(), true, nullptr, nullptr), results::kInvalidArgument);
  ASSERT_EQ(first->OpenStorage(io.get(), true, nullptr, node.Out()), results::kOk);
  void* second = nullptr;
  // A successful QueryInterface adds a reference, which the Release below gives back; without it
  // TearDown would find the factory still alive.
  ASSERT_EQ(factory->QueryInterface(IJsonStorageFactory2::kIid, &second), results::kOk);
  static_cast<IJsonStorageFactory2*>(second)->Release();
  EXPECT_EQ(factory->QueryInterface(0x12345678, &second), results::kNoInterface);
}

// ---- Files and strings ----

class JsonFileTest : public JsonStorageTest {
 protected:
  void SetUp() override {
    // Process id and test name keep parallel runs apart; remove_all clears what an interrupted run
    // may have left.
    dir_ = std::filesystem::temp_directory_path() /
           ("json_storage_test_" + std::to_string(platform::GetCurrentProcessId()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    path_ = dir_ / "settings.json";
  }
  void TearDown() override {
    // Clearing the fault matters when a test stopped early, since the hook would otherwise stay
    // set for the next one. The base TearDown has to be called by hand, because this override
    // replaces it.
    testing::SetReplaceFault(nullptr);
    std::filesystem::remove_all(dir_);
    JsonStorageTest::TearDown();
  }
  std::u16string WidePath() const {
    // Widens char by char, which holds for ASCII paths only.
    const std::string s = path_.string();
    return std::u16string(s.begin(), s.end());
  }
  std::string FileText() const {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  int EntriesInDir() const {
    int n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir_)) ++n;
    return n;
  }

  std::filesystem::path dir_;
  std::filesystem::path path_;
};

TEST_F(JsonFileTest, MissingFileGivesAnEmptyDocumentThatFlushCreates) {
  Node root;
  ASSERT_EQ(OpenJsonFile(&locator_, WidePath(), false, nullptr, false, root.Out()), results::kOk);
  ASSERT_EQ(root->SetValue("x", Variant::Of<tags::kUInt16>(3), nullptr), results::kOk);
  ASSERT_EQ(root->Flush(), results::kOk);
  EXPECT_EQ(FileText(), "{\n  \"x\": 3\n}");
  // One entry means that no temporary file stayed beside the new one.
  EXPECT_EQ(EntriesInDir(), 1);

  Node again;
  ASSERT_EQ(OpenJsonFile(&locator_, WidePath(), true, nullptr, false, again.Out()), results::kOk);
  Variant read = Variant::Of<tags::kUInt16>(0);
  ASSERT_EQ(again->GetValue("x", &read, nullptr), results::kOk);
  EXPECT_EQ(*read.Value<tags::kUInt16>(), 3u);

  Node none;
  std::filesystem::remove(path_);
  EXPECT_EQ(OpenJsonFile(&locator_, WidePath(), true, nullptr, false, none.Out()),
            results::kFileNotFound);
}

TEST_F(JsonFileTest, FailedSaveLeavesTheOldFile) {
  {
    std::ofstream out(path_, std::ios::binary);
    out << R"({"x":1})";
  }
  using testing::ReplaceStep;
  for (const ReplaceStep step :
       {ReplaceStep::kCreate, ReplaceStep::kWrite, ReplaceStep::kFlush, ReplaceStep::kRename}) {
    // A lambda that becomes a function pointer cannot capture, but it can read a static. The
    // assignment is separate because a static is initialised only once, not on each pass.
    static ReplaceStep failing;
    failing = step;
    testing::SetReplaceFault(+[](ReplaceStep s) -> result_t {
      return s == failing ? results::kOutOfSpace : results::kOk;
    });
    Node root;
    ASSERT_EQ(OpenJsonFile(&locator_, WidePath(), false, nullptr, false, root.Out()), results::kOk);
    ASSERT_EQ(root->SetValue("x", Variant::Of<tags::kUInt32>(2), nullptr), results::kOk);
    EXPECT_EQ(root->Flush(), results::kOutOfSpace) << static_cast<int>(step);
    EXPECT_EQ(FileText(), R"({"x":1})");
    EXPECT_EQ(EntriesInDir(), 1) << "the temporary file is removed";
    testing::SetReplaceFault(nullptr);
    // The change survives the failed save, so a second Flush without the fault is enough.
    ASSERT_EQ(root->Flush(), results::kOk);
    EXPECT_EQ(FileText(), "{\n  \"x\": 2\n}");
    // Puts the old text back for the next step; the temporary stream closes the file at the end of
    // the statement.
    std::ofstream(path_, std::ios::binary) << R"({"x":1})";
  }
}

TEST_F(JsonFileTest, StringsAreInputAndOutput) {
  string_t narrow(R"({"a":"b"})");
  {
    Node root;
    ASSERT_EQ(OpenJsonString(&locator_, &narrow, false, nullptr, false, root.Out()), results::kOk);
    ASSERT_EQ(root->SetValue("c", Variant::Of<tags::kBool>(false), nullptr), results::kOk);
    ASSERT_EQ(root->Flush(), results::kOk);
  }
  EXPECT_EQ(narrow.view(), "{\n  \"a\": \"b\",\n  \"c\": false\n}");

  wstring_t wide;
  {
    Node root;
    // The wide string is empty and writable, so this starts a new document, and Flush fills the
    // string.
    ASSERT_EQ(OpenJsonString(&locator_, &wide, false, nullptr, false, root.Out()), results::kOk);
    ASSERT_EQ(root->SetValue("euro", Variant::Of<tags::kWideString>(wstring_t(u"\u20ac")), nullptr),
              results::kOk);
    ASSERT_EQ(root->Flush(), results::kOk);
  }
  EXPECT_EQ(wide.view(), u"{\n  \"euro\": \"\u20ac\"\n}");
}

}  // namespace
}  // namespace zun::data_storage

/*
 * Exercises the XML-backed storage node from outside: documents are built or parsed, changed
 * through the node interface, flushed, and compared byte for byte or read back. The fixture
 * helpers create a root through a counting service locator, initialise it from a stream, a text or
 * a file, and hand it over as an owning node. Helpers for children, values and locations then work
 * on any node. When a test ends its nodes are gone, and the fixture checks that the locator has no
 * reference or memory block left. A derived fixture adds a temporary directory and an injected
 * save failure for the file-backed cases.
 */
#include "data_storage/xml_storage/xml_storage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "data_storage/storage_node/file_replace.h"
#include "data_storage/storage_node/tests/memory_io.h"
#include "data_storage/xml_storage/xml_storage_factory.h"
#include "platform/thread/thread_id.h"
#include "zun/rtl/testing/test_services.h"

namespace zun::data_storage {
namespace {

namespace tags = variant_tags;
using testing::MemoryIO;
using Node = InterfacePtr<IStorageNode>;

// Declares the locator as a member, so it outlives the nodes a test body holds in local variables.
// Objects are created through it, which is what lets the check at the end see their references and
// allocations.
class XmlStorageTest : public ::testing::Test {
 protected:
  // Runs after the test body has returned and its local nodes are released. A reference kept
  // anywhere, for example a root that was neither adopted nor released, makes these counts
  // nonzero.
  void TearDown() override {
    EXPECT_EQ(locator_.outstanding(), 0u);
    EXPECT_EQ(locator_.allocator.live_blocks(), 0);
  }

  // The stream starts with the given text as its content; without an argument it is empty. The
  // returned pointer owns the reference, and tests keep it to inspect the bytes after a flush.
  InterfacePtr<MemoryIO> Stream(std::string text = {}) {
    return InterfacePtr<MemoryIO>::Adopt(new MemoryIO(std::move(text)));
  }
  // Hands out a raw pointer that carries one reference, with no document loaded yet. The caller
  // has to call one of the Init methods and then either adopt the pointer or call Release on it.
  XmlStorage* NewRoot() {
    XmlStorage* root = nullptr;
    EXPECT_EQ(CreateObject(&locator_, &root), results::kOk);
    return root;
  }
  Node New(IIO* io, const char* root_name = "root") {
    XmlStorage* root = NewRoot();
    EXPECT_EQ(root->InitNew(io, root_name), results::kOk);
    return Node::Adopt(root);
  }
  // Checks the result against the expected one and returns an empty node when parsing failed. Pass
  // the expected failure explicitly, since the default demands success.
  Node FromText(const char* text, XmlParseError* error = nullptr,
                result_t expected = results::kOk) {
    XmlStorage* root = NewRoot();
    const result_t r = root->InitFromText(text, error);
    EXPECT_EQ(r, expected) << text;
    // Adopted before the result is examined, so that the reset on failure drops the reference of
    // the half-initialised root too.
    auto node = Node::Adopt(root);
    if (Failed(r)) node.reset();
    return node;
  }
  // Same ownership scheme as for texts. The stream is read from where it stands, so a test that
  // has just flushed into it seeks back to the start first.
  Node FromStream(IIO* io, bool read_only, result_t expected = results::kOk) {
    XmlStorage* root = NewRoot();
    const result_t r = root->InitFromStream(io, read_only, nullptr);
    EXPECT_EQ(r, expected);
    auto node = Node::Adopt(root);
    if (Failed(r)) node.reset();
    return node;
  }
  // Returns the new child as an owning node. Used as a temporary, as in Add(...)->SetValue(...),
  // it is released at the end of the statement while the element stays in the document.
  static Node Add(IStorageNode* parent, const char* name) {
    Node child;
    EXPECT_EQ(parent->AddNode(name, child.Out()), results::kOk) << name;
    return child;
  }
  static Node Child(IStorageNode* parent, const char* name) {
    Node child;
    EXPECT_EQ(parent->GetNode(name, child.Out()), results::kOk) << name;
    return child;
  }
  static std::string NodeName(IStorageNode* node, std::uint32_t index) {
    char buffer[64];
    std::uint32_t size = sizeof buffer;
    EXPECT_EQ(node->GetNodeName(index, buffer, &size), results::kOk);
    // On return the size holds the characters copied without the terminator, so it serves directly
    // as the string length.
    return std::string(buffer, size);
  }
  // Reads a value without asking for a type: the variant is passed in empty, and the storage then
  // answers a wide string. An empty name reads the text of the element itself.
  static std::u16string Wide(IStorageNode* node, const char* name) {
    Variant v;
    EXPECT_EQ(node->GetValue(name, &v, nullptr), results::kOk) << name;
    EXPECT_EQ(v.tag(), tags::kWideString);
    const wstring_t* text = v.Value<tags::kWideString>();
    // A null string pointer is treated as an empty text, so callers can compare both cases with
    // u"".
    return text ? std::u16string(text->view()) : std::u16string();
  }
  static InterfacePtr<IStorageNodeLocation> Location(IStorageNode* node) {
    void* p = nullptr;
    EXPECT_EQ(node->QueryInterface(IStorageNodeLocation::kIid, &p), results::kOk);
    // QueryInterface returned a counted reference, which Adopt takes over without counting again.
    return InterfacePtr<IStorageNodeLocation>::Adopt(static_cast<IStorageNodeLocation*>(p));
  }
  // Line and column of the node's element.
  static std::pair<std::uint32_t, std::uint32_t> Place(IStorageNode* node) {
    // Stays at zero when the node does not offer the location interface, so a following comparison
    // fails instead of reading unset numbers.
    std::uint32_t line = 0, column = 0;
    auto location = Location(node);
    if (location) EXPECT_EQ(location->GetNodeLocation(&line, &column), results::kOk);
    return {line, column};
  }
  // Makes a narrow string variant. Values set this way come back through Wide as UTF-16.
  static Variant Text(const char* text) { return Variant::Of<tags::kString>(string_t(text)); }

  zun::testing::TestLocator locator_;
};

TEST_F(XmlStorageTest, NewDocumentWithOneValueIsByteExact) {
  // The stream already holds other bytes. A new document must not try to parse them, and its
  // output must start at the beginning instead of following them.
  auto io = Stream("stale");
  Node root = New(io.get());
  ASSERT_EQ(root->SetValue("port", Variant::Of<tags::kInt32>(7), nullptr), results::kOk);
  ASSERT_EQ(root->Flush(), results::kOk);
  EXPECT_EQ(io->data(), "<root port=\"7\" />\r\n");
}

// Fixes the written form: four spaces per level, CRLF line ends, and an element with nothing but
// text on one line. An element with both text and children gets the text on a line of its own.
TEST_F(XmlStorageTest, LayoutIsByteExact) {
  auto io = Stream();
  Node root = New(io.get(), "settings");
  // The value holds double quotes, so the writer encloses it in single quotes and still escapes
  // the inner ones as &quot;. The port value above has none and is enclosed in double quotes.
  ASSERT_EQ(root->SetValue("name", Text("a \"b\" & <c>"), nullptr), results::kOk);
  Node child = Add(root.get(), "child");
  ASSERT_EQ(child->SetValue("", Text("text"), nullptr), results::kOk);
  Node list = Add(root.get(), "list");
  ASSERT_EQ(Add(list.get(), "0000")->SetValue("v", Variant::Of<tags::kUInt8>(1), nullptr),
            results::kOk);
  Add(list.get(), "0001");
  // Set after the two items were added, yet expected before them in the output, because an
  // element's own text is kept as its first child. The tab is written as a character reference and
  // so comes back intact.
  ASSERT_EQ(list->SetValue("", Text("tab\there"), nullptr), results::kOk);
  ASSERT_EQ(root->Flush(), results::kOk);
  EXPECT_EQ(io->data(),
            "<settings name='a &quot;b&quot; &amp; &lt;c&gt;'>\r\n"
            "    <child>text</child>\r\n"
            "    <list>\r\n"
            "        tab&#x09;here\r\n"
            "        <item_0000 v=\"1\" />\r\n"
            "        <item_0001 />\r\n"
            "    </list>\r\n"
            "</settings>\r\n");
  // Read back, every text is what was set.
  io->Seek(0, 0, nullptr);
  // The layout adds line breaks and indentation around the text of the list. Reading has to drop
  // them, or the text would not equal what was set.
  Node again = FromStream(io.get(), true);
  EXPECT_EQ(Wide(again.get(), "name"), u"a \"b\" & <c>");
  Node read_list;
  ASSERT_EQ(again->GetNode("list", read_list.Out()), results::kOk);
  EXPECT_EQ(Wide(read_list.get(), ""), u"tab\there");
}

TEST_F(XmlStorageTest, NamesThatDoNotBeginWithALetterGetAPrefix) {
  auto io = Stream();
  Node root = New(io.get());
  Add(root.get(), "0001");
  EXPECT_EQ(NodeName(root.get(), 0), "item_0001");
  Node found;
  // Lookup applies the same prefix as adding does, so callers can go on using "0001" although the
  // element is called item_0001. The same holds for value names, as "1st" shows.
  ASSERT_EQ(root->GetNode("0001", found.Out()), results::kOk);
  ASSERT_EQ(root->SetValue("1st", Variant::Of<tags::kBool>(true), nullptr), results::kOk);
  char name[16];
  std::uint32_t size = sizeof name;
  ASSERT_EQ(root->GetValueName(0, name, &size), results::kOk);
  EXPECT_STREQ(name, "item_1st");
  // Starts as false so that true can only come from the document. The tag already in the variant
  // selects the type that the text is converted to.
  Variant flag = Variant::Of<tags::kBool>(false);
  ASSERT_EQ(root->GetValue("1st", &flag, nullptr), results::kOk);
  EXPECT_TRUE(*flag.Value<tags::kBool>());
}

TEST_F(XmlStorageTest, NamesThatWouldBreakTheDocumentAreRefused) {
  auto io = Stream();
  Node root = New(io.get());
  Node child;
  // Each of these names contains a character that cannot stand in an XML name. They are tried both
  // as element and as attribute names, since both end up inside a tag.
  for (const char* name : {"a b", "a<b", "a/b", "x=y", "q\"", "tab\t"}) {
    EXPECT_EQ(root->AddNode(name, child.Out()), results::kInvalidArgument) << name;
    EXPECT_EQ(root->SetValue(name, Text("v"), nullptr), results::kInvalidArgument) << name;
  }
  // An empty name is refused for a node only. For a value it is valid and means the text of the
  // element.
  EXPECT_EQ(root->AddNode("", child.Out()), results::kInvalidArgument);
  EXPECT_EQ(root->AddNode(nullptr, child.Out()), results::kInvalidArgument);
}

// Adding a name that exists creates a second element instead of returning the first. Lookup by
// name answers the first in document order, here the one with n equal to 1.
TEST_F(XmlStorageTest, RepeatedNamesAddElements) {
  auto io = Stream();
  Node root = New(io.get());
  ASSERT_EQ(Add(root.get(), "a")->SetValue("n", Variant::Of<tags::kUInt32>(1), nullptr),
            results::kOk);
  ASSERT_EQ(Add(root.get(), "a")->SetValue("n", Variant::Of<tags::kUInt32>(2), nullptr),
            results::kOk);
  std::uint32_t count = 0;
  ASSERT_EQ(root->GetNodesCount(&count), results::kOk);
  EXPECT_EQ(count, 2u);
  Node first;
  ASSERT_EQ(root->GetNode("a", first.Out()), results::kOk);
  Variant n = Variant::Of<tags::kUInt32>(0);
  ASSERT_EQ(first->GetValue("n", &n, nullptr), results::kOk);
  EXPECT_EQ(*n.Value<tags::kUInt32>(), 1u);
  Node missing;
  EXPECT_EQ(root->GetNode("b", missing.Out()), results::kPathNotFound);
  // With two elements the valid indexes are 0 and 1, so 2 is the first one out of range. A missing
  // node answers kPathNotFound, whereas a missing value answers kFileNotFound.
  EXPECT_EQ(root->GetNode(2u, missing.Out()), results::kPathNotFound);
  EXPECT_EQ(root->RemoveNode("b"), results::kPathNotFound);
  EXPECT_EQ(root->GetValue("zz", &n, nullptr), results::kFileNotFound);
  EXPECT_EQ(root->GetValue(5u, &n, nullptr), results::kFileNotFound);
}

TEST_F(XmlStorageTest, CDataOptionWritesSpecialTextsAsCData) {
  auto io = Stream();
  Node root = New(io.get());
  void* options = nullptr;
  ASSERT_EQ(root->QueryInterface(IXmlStorageOptions::kIid, &options), results::kOk);
  // Takes over the reference from QueryInterface. The option belongs to the whole document, since
  // it is set on the root and takes effect in its children.
  auto held = InterfacePtr<IXmlStorageOptions>::Adopt(static_cast<IXmlStorageOptions*>(options));
  ASSERT_EQ(held->SetOptions(IXmlStorageOptions::kCData), results::kOk);
  ASSERT_EQ(Add(root.get(), "a")->SetValue("", Text("x < y"), nullptr), results::kOk);
  // A CDATA section ends at the first "]]>", so a text that contains this sequence cannot be put
  // into one. It is written with an escape instead, even while the option is on.
  ASSERT_EQ(Add(root.get(), "b")->SetValue("", Text("x ]]> y"), nullptr), results::kOk);
  // Needs no escape, so the option leaves it as ordinary text on one line.
  ASSERT_EQ(Add(root.get(), "c")->SetValue("", Text("plain"), nullptr), results::kOk);
  ASSERT_EQ(root->Flush(), results::kOk);
  EXPECT_EQ(io->data(),
            "<root>\r\n"
            "    <a>\r\n"
            "        <![CDATA[x < y]]>\r\n"
            "    </a>\r\n"
            "    <b>x ]]&gt; y</b>\r\n"
            "    <c>plain</c>\r\n"
            "</root>\r\n");
}

TEST_F(XmlStorageTest, ElementTextIsTheFirstChildWhenItIsText) {
  // In x the text comes before the element y and counts as the text of x. In z it follows y, so z
  // reads as empty, with success and not as a missing value.
  Node root = FromText("<r><x>first<y/></x><z><y/>late</z></r>");
  Node x, z;
  ASSERT_EQ(root->GetNode("x", x.Out()), results::kOk);
  ASSERT_EQ(root->GetNode("z", z.Out()), results::kOk);
  EXPECT_EQ(Wide(x.get(), ""), u"first");
  EXPECT_EQ(Wide(z.get(), ""), u"");
  // A text set where elements are already reads back.
  ASSERT_EQ(z->SetValue("", Text("set"), nullptr), results::kOk);
  EXPECT_EQ(Wide(z.get(), ""), u"set");
}

// The size goes in as the capacity with room for the terminator and comes out as the number of
// characters copied. With 4 bytes "settings" gives "set" and 3, and the call still succeeds.
TEST_F(XmlStorageTest, NameBufferCopiesWhatFits) {
  Node root = FromText("<settings/>");
  char buffer[4];
  std::uint32_t size = 4;
  ASSERT_EQ(root->GetName(buffer, &size), results::kOk);
  EXPECT_STREQ(buffer, "set");
  EXPECT_EQ(size, 3u);
  size = 100;
  // With no buffer the size asked for comes back, terminator included: 8 characters plus 1 make 9,
  // whatever size was passed in.
  ASSERT_EQ(root->GetName(nullptr, &size), results::kOk);
  EXPECT_EQ(size, 9u);
}

TEST_F(XmlStorageTest, EmptyStreamIsANewDocumentUnlessReadOnly) {
  auto io = Stream();
  // A read-only storage could never fill an empty stream, so opening fails. The same stream opened
  // for writing gives an empty document whose root is named "root".
  FromStream(io.get(), true, results::kUnspecified);
  Node root = FromStream(io.get(), false);
  // Starts at 1 so that the expected 0 proves the call wrote the count.
  std::uint32_t count = 1;
  ASSERT_EQ(root->GetNodesCount(&count), results::kOk);
  EXPECT_EQ(count, 0u);
  // Nothing was set or added, yet the flush writes the root element: a document started on an
  // empty stream counts as not yet saved.
  ASSERT_EQ(root->Flush(), results::kOk);
  EXPECT_EQ(io->data(), "<root />\r\n");

  XmlStorage* strict = NewRoot();
  auto empty = Stream();
  EXPECT_TRUE(Failed(strict->InitFromNonEmptyStream(empty.get(), false, nullptr)));
  // This root was never adopted by a node, so its reference has to be released by hand or the leak
  // check fails.
  strict->Release();
}

TEST_F(XmlStorageTest, ReadOnlyStorageNeverWrites) {
  auto io = Stream("<r a='1'/>");
  Node root = FromStream(io.get(), true);
  // Values may be changed in memory even when the storage is read-only; adding and removing nodes
  // is refused.
  ASSERT_EQ(root->SetValue("a", Variant::Of<tags::kUInt32>(2), nullptr), results::kOk);
  Node child;
  EXPECT_EQ(root->AddNode("x", child.Out()), results::kUnspecified);
  // There is no element x, but the answer is not kPathNotFound, so the read-only check comes
  // before the lookup.
  EXPECT_EQ(root->RemoveNode("x"), results::kUnspecified);
  // Reports success without writing. The counter and the unchanged bytes, still with single quotes
  // around the value, show that the stream was left alone.
  EXPECT_EQ(root->Flush(), results::kOk);
  EXPECT_EQ(io->writes, 0);
  EXPECT_EQ(io->data(), "<r a='1'/>");
}

TEST_F(XmlStorageTest, ChildFlushesTheWholeDocumentAndKeepsItAlive) {
  auto io = Stream();
  Node deep;
  {
    Node root = New(io.get());
    // The node for "a" is a temporary and root ends with the block, so from here on only the
    // deepest node holds the document.
    deep = Add(Add(root.get(), "a").get(), "b");
  }
  // Narrow signed values are widened to 32 bits and written as unsigned, which turns -1 into
  // 4294967295. The flush through this child writes the document from the root down.
  ASSERT_EQ(deep->SetValue("x", Variant::Of<tags::kInt8>(-1), nullptr), results::kOk);
  ASSERT_EQ(deep->Flush(), results::kOk);
  EXPECT_EQ(io->data(),
            "<root>\r\n    <a>\r\n        <b x=\"4294967295\" />\r\n    </a>\r\n</root>\r\n");
}

// There is no Flush call here: releasing the last node writes the pending changes. The stream
// therefore has to outlive the nodes.
TEST_F(XmlStorageTest, UnflushedChangesAreWrittenOnRelease) {
  auto io = Stream();
  {
    Node root = New(io.get());
    Add(root.get(), "a");
  }
  EXPECT_EQ(io->data(), "<root>\r\n    <a />\r\n</root>\r\n");
}

TEST_F(XmlStorageTest, NodeOfARemovedElementAnswersInvalidState) {
  auto io = Stream();
  Node root = New(io.get());
  Node a = Add(root.get(), "a");
  // Removing "a" takes its whole subtree out of the document. A node held on a descendant must
  // notice that as well, while a sibling goes on working.
  Node below = Add(a.get(), "below");
  Node other = Add(root.get(), "other");
  ASSERT_EQ(root->RemoveNode("a"), results::kOk);
  std::uint32_t count = 0;
  EXPECT_EQ(a->GetNodesCount(&count), results::kInvalidState);
  EXPECT_EQ(below->SetValue("x", Text("y"), nullptr), results::kInvalidState);
  EXPECT_EQ(other->GetNodesCount(&count), results::kOk);
}

TEST_F(XmlStorageTest, MalformedTextAnswersMediaErrorWithItsPlace) {
  struct Case {
    const char* text;
    std::uint32_t line, column, kind;
  };
  // Places are counted from 1. In the first case the second line has two spaces and "<b>" in
  // columns 3 to 5, so the wrong end tag starts at column 6. Where no place is known, line and
  // column are 0.
  const Case cases[] = {
      {"<a>\n  <b></c>\n</a>", 2, 6, xml_error_kinds::kEndTag},
      // The parser gives no place for a text that ends inside an element.
      {"<a>\n\n   <", 0, 0, xml_error_kinds::kElementValue},
      {"", 0, 0, xml_error_kinds::kDocumentEmpty},
      {"<a x='1' x='2'/>", 1, 10, xml_error_kinds::kGeneral},  // the second x
  };
  for (const Case& c : cases) {
    XmlParseError error;
    FromText(c.text, &error, results::kMediaError);
    EXPECT_EQ(error.kind, c.kind) << c.text;
    EXPECT_FALSE(error.description.empty()) << c.text;
    EXPECT_EQ(error.line, c.line) << c.text;
    EXPECT_EQ(error.column, c.column) << c.text;
  }
  // A text with content but no element is reported like an empty one, since there is no root to
  // open.
  XmlParseError error;
  FromText("<!-- only a comment -->", &error, results::kMediaError);
  EXPECT_EQ(error.kind, xml_error_kinds::kDocumentEmpty);
}

// The depth is checked before the parser runs, so that 100000 levels cannot drive it into as many
// nested calls. The text also lacks its end tags, yet the answer is the depth error with a place.
TEST_F(XmlStorageTest, DeepNestingIsRefusedBeforeParsing) {
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "<e>";
  XmlParseError error;
  FromText(deep.c_str(), &error, results::kMediaError);
  EXPECT_EQ(error.kind, xml_error_kinds::kGeneral);
  EXPECT_EQ(error.line, 1u);
  // Each "<e>" takes 3 columns, so 512 levels fill columns 1 to 1536 and the first one too deep
  // starts at 1537.
  EXPECT_EQ(error.column, 512u * 3 + 1);

  // Exactly 512 levels are still accepted, which fixes the limit from the other side.
  std::string limit;
  for (int i = 0; i < 512; ++i) limit += "<e>";
  for (int i = 0; i < 512; ++i) limit += "</e>";
  EXPECT_TRUE(FromText(limit.c_str()));
}

// Every DOCTYPE form reaches the root element: with no identifier, a
// system or a public one, and with an internal subset, whose declarations
// (quotes, comments and processing instructions holding ']' and '>'
// among them) are not applied. A quote in an identifier holding '>' ends
// the declaration for the parser, which then finds no root.
TEST_F(XmlStorageTest, DoctypeFormsReachTheRoot) {
  struct Case {
    const char* text;
    bool opens;
  };
  // The closing bracket has to be found with quotes, comments and processing instructions skipped.
  // In [<!ENTITY v "]>">]> the first "]>" lies inside quotes, so the subset ends at the second.
  const Case cases[] = {
      {"<!DOCTYPE r>\n<r a='1'><e/></r>", true},
      {"<!DOCTYPE r SYSTEM \"r.dtd\">\n<r a='1'><e/></r>", true},
      {"<!DOCTYPE r PUBLIC \"-//x//DTD y//EN\" \"http://example.invalid/r.dtd\">\n"
       "<r a='1'><e/></r>",
       true},
      {"<!DOCTYPE r SYSTEM 'a]b'><r a='1'><e/></r>", true},
      {"<!DOCTYPE r SYSTEM 'a[b'><r a='1'><e/></r>", true},
      {"<!DOCTYPE r [ ]><r a='1'><e/></r>", true},
      {"<!DOCTYPE r [ %p; ]>\n<r a='1'><e/></r>", true},
      {"<!DOCTYPE r [\n<!ELEMENT r ANY>\n]>\n<r a='1'><e/></r>", true},
      {"<!DOCTYPE r [<!ATTLIST r a CDATA #IMPLIED>]><r a='1'><e/></r>", true},
      {"<!DOCTYPE r [<!ENTITY v \"]>\">]><r a='1'><e/></r>", true},
      {"<!DOCTYPE r [<!ENTITY v ']]>'>]><r a='1'><e/></r>", true},
      {"<!DOCTYPE r [<!ENTITY t '<r><x>'>]><r a='1'><e/></r>", true},
      {"<!DOCTYPE r [<!ENTITY % p SYSTEM 'p.ent'> %p;]><r a='1'><e/></r>", true},
      {"<!DOCTYPE r [<!NOTATION n SYSTEM 'n'>]><r a='1'><e/></r>", true},
      {"<!DOCTYPE r [<!-- ] > -->]><r a='1'><e/></r>", true},
      {"<!DOCTYPE r [<?pi ] > ?>]><r a='1'><e/></r>", true},
      {"<?xml version='1.0'?><!-- [ --><!DOCTYPE r SYSTEM \"a[b\" [<!ELEMENT r ANY>]>"
       "<r a='1'><e/></r>",
       true},
      {"<!DOCTYPE r SYSTEM \"a>b\"><r/>", false},
  };
  for (const Case& c : cases) {
    XmlParseError error;
    Node root = FromText(c.text, &error, c.opens ? results::kOk : results::kMediaError);
    if (c.opens) {
      ASSERT_TRUE(root) << c.text;
      // The attribute and the first child belong to the real root. Had the search stopped inside
      // the subset, for example at the quoted '<r><x>', these two would not be found there.
      EXPECT_EQ(Wide(root.get(), "a"), u"1") << c.text;
      EXPECT_EQ(NodeName(root.get(), 0), "e") << c.text;
    } else {
      EXPECT_EQ(error.kind, xml_error_kinds::kDocumentEmpty) << c.text;
      EXPECT_EQ(error.line, 1u) << c.text;
      EXPECT_EQ(error.column, 1u) << c.text;
    }
  }
  // A "[" inside an element is text, not a subset.
  Node root = FromText("<r><![CDATA[<!DOCTYPE x [ y ]>]]></r>");
  ASSERT_TRUE(root);
  EXPECT_EQ(Wide(root.get(), ""), u"<!DOCTYPE x [ y ]>");
}

// A subset that the text ends in, also where a quote or a comment inside
// it is not closed, is refused at its '['.
TEST_F(XmlStorageTest, UnclosedInternalSubsetIsRefusedAtItsBracket) {
  // In the second text the open quote swallows both "]>", and in the third the comment never
  // reaches "-->". The bracket is the 13th character in all four texts, so one expected column
  // serves them all.
  for (const char* text :
       {"<!DOCTYPE r [\n<!ELEMENT r ANY>\n<r/>", "<!DOCTYPE r [<!ENTITY v \"]>]><r/>",
        "<!DOCTYPE r [<!-- ]> --<r/>", "<!DOCTYPE r ["}) {
    XmlParseError error;
    FromText(text, &error, results::kMediaError);
    EXPECT_EQ(error.kind, xml_error_kinds::kGeneral) << text;
    EXPECT_EQ(error.line, 1u) << text;
    EXPECT_EQ(error.column, 13u) << text;
    EXPECT_EQ(std::u16string(error.description.view()),
              u"The internal subset of the DOCTYPE declaration has no closing ']'.")
        << text;
  }
}

// Lines and columns after a subset are those of the text as given: its
// line breaks, tabs and multi-byte characters (in UTF-8, marked by the byte
// order mark) count as they did.
TEST_F(XmlStorageTest, LocationsAfterAnInternalSubsetAreThoseOfTheText) {
  Node root = FromText(
      "\xEF\xBB\xBF<!DOCTYPE r [\r\n<!ENTITY a 'x'>\n\t<!ENTITY e '\xC3\xA9'>]><r>\n <e/></r>");
  ASSERT_TRUE(root);
  // On the third line the tab moves on to column 5, and the declaration up to its opening quote
  // fills columns 5 to 16. The two-byte character counts as one column, 17, and '>]> takes 18 to
  // 21, which leaves 22 for "<r>". The byte order mark and CRLF add no extra line.
  EXPECT_EQ(Place(root.get()), std::make_pair(3u, 22u));
  EXPECT_EQ(Place(Child(root.get(), "e").get()), std::make_pair(4u, 2u));
}

// 600 levels below a DOCTYPE, with or without an internal subset, are
// refused by the nesting check at the first level too deep.
TEST_F(XmlStorageTest, DeepNestingBelowADoctypeIsRefused) {
  std::string levels;
  for (int i = 0; i < 600; ++i) levels += "<e>";
  for (int i = 0; i < 600; ++i) levels += "</e>";

  for (const char* doctype : {"<!DOCTYPE e [ %p; ]>\n", "<!DOCTYPE e [\n<!ELEMENT e ANY>]>\n"}) {
    XmlParseError error;
    FromText((doctype + levels).c_str(), &error, results::kMediaError);
    EXPECT_EQ(error.kind, xml_error_kinds::kGeneral) << doctype;
    EXPECT_EQ(error.line, 2u + (doctype[13] == '\n')) << doctype;
    EXPECT_EQ(error.column, 512u * 3 + 1) << doctype;
    EXPECT_EQ(std::u16string(error.description.view()), u"Elements nested deeper than 512 levels.");
  }
}

// AddNode keeps the same limit as the parser. Otherwise a document could be built and saved that
// no longer opens.
TEST_F(XmlStorageTest, NodesNestNoDeeperThanDocuments) {
  auto io = Stream();
  Node node = New(io.get());
  // Counts levels with the root as the first. At 512 the next AddNode fails and the loop ends
  // without raising the count.
  int depth = 1;
  for (; depth < 600; ++depth) {
    Node child;
    if (Failed(node->AddNode("n", child.Out()))) break;
    node = child;
  }
  EXPECT_EQ(depth, 512);
  ASSERT_EQ(node->Flush(), results::kOk);
  io->Seek(0, 0, nullptr);
  EXPECT_TRUE(FromStream(io.get(), true));
}

TEST_F(XmlStorageTest, StreamWithAZeroByteIsRefused) {
  // The length is given explicitly because a string built from the literal alone would end at the
  // zero byte: 3 characters, the zero and 4 more make 8.
  auto io = Stream(std::string("<a>\0</a>", 8));
  XmlStorage* root = NewRoot();
  XmlParseError error;
  EXPECT_EQ(root->InitFromStream(io.get(), true, &error), results::kMediaError);
  EXPECT_EQ(error.kind, xml_error_kinds::kEmbeddedNull);
  root->Release();
}

TEST_F(XmlStorageTest, LocationsComeFromTheParsedText) {
  Node root = FromText("<r>\n  <child  a='1'\n     b=\"2\"/>\n</r>");
  Node child;
  ASSERT_EQ(root->GetNode("child", child.Out()), results::kOk);
  EXPECT_EQ(Place(child.get()), std::make_pair(2u, 3u));
  auto location = Location(child.get());
  ASSERT_TRUE(location);
  std::uint32_t line = 0, column = 0;
  ASSERT_EQ(location->GetValueLocation("b", &line, &column), results::kOk);
  EXPECT_EQ(line, 3u);
  EXPECT_EQ(column, 6u);
  EXPECT_EQ(location->GetValueLocation("c", &line, &column), results::kNotFound);
  // A value added after parsing has no place in the text. It is found, but with line and column 0,
  // which differs from the kNotFound for a missing name.
  ASSERT_EQ(child->SetValue("c", Text("3"), nullptr), results::kOk);
  ASSERT_EQ(location->GetValueLocation("c", &line, &column), results::kOk);
  EXPECT_EQ(line, 0u);
  EXPECT_EQ(column, 0u);
}

TEST_F(XmlStorageTest, WideStringIsTheMedium) {
  // The string is both the source and the target: the flush replaces its content. It is declared
  // before the node, so it is still there when the node is released.
  wstring_t text(u"<r e='\u20ac'/>");
  XmlStorage* root = NewRoot();
  ASSERT_EQ(root->InitFromWideString(&text, false, nullptr), results::kOk);
  Node node = Node::Adopt(root);
  EXPECT_EQ(Wide(node.get(), "e"), u"\u20ac");
  // A character outside the basic plane takes two UTF-16 units, so this checks that the pair
  // survives the way through the document and back.
  ASSERT_EQ(node->SetValue("s", Variant::Of<tags::kWideString>(wstring_t(u"\U0001F600")), nullptr),
            results::kOk);
  ASSERT_EQ(node->Flush(), results::kOk);
  EXPECT_EQ(text.view(), u"<r e=\"\u20ac\" s=\"\U0001F600\" />\r\n");
}

TEST_F(XmlStorageTest, FactoriesAnswerTheirInterfacesOnly) {
  XmlStorageFactory* factory = nullptr;
  ASSERT_EQ(CreateObject(&locator_, &factory), results::kOk);
  auto held = InterfacePtr<XmlStorageFactory>::Adopt(factory);
  Node node;
  ASSERT_EQ(factory->CreateFromText("<a b='c'/>", node.Out()), results::kOk);
  EXPECT_EQ(Wide(node.get(), "b"), u"c");
  node.reset();
  // The tag is never closed, so creation fails and the out parameter stays empty.
  EXPECT_EQ(factory->CreateFromText("<a", node.Out()), results::kMediaError);
  EXPECT_FALSE(node);
  void* other = nullptr;
  // The two factories are separate objects, and neither the first nor its QueryInterface gives
  // access to the interface of the second.
  EXPECT_EQ(factory->QueryInterface(IXmlStorageFactory2::kIid, &other), results::kNoInterface);

  XmlStorageFactory2* second = nullptr;
  ASSERT_EQ(CreateObject(&locator_, &second), results::kOk);
  auto held2 = InterfacePtr<XmlStorageFactory2>::Adopt(second);
  auto io = Stream();
  node.reset();
  // The root name follows the same prefix rule as child names.
  ASSERT_EQ(second->CreateNew(io.get(), "1config", node.Out()), results::kOk);
  ASSERT_EQ(node->Flush(), results::kOk);
  EXPECT_EQ(io->data(), "<item_1config />\r\n");
}

TEST_F(XmlStorageTest, FormatterTakesOverTheText) {
  // Produces a text of 400 characters, longer than a caller may have room for at first, to check
  // that the storage follows the protocol for growing the buffer.
  struct Long final : IValueFormatter {
    result_t Format(const Variant&, char* buffer, std::uint32_t* size) override {
      const std::string text(400, 'q');
      // Room is needed for 400 characters and the terminator. A smaller buffer gets the required
      // size, 401, and the caller has to call again with at least that much.
      if (*size <= text.size()) {
        *size = static_cast<std::uint32_t>(text.size() + 1);
        return results::kBufferTooSmall;
      }
      std::memcpy(buffer, text.c_str(), text.size() + 1);
      return results::kOk;
    }
    // Stores the length it was given in the caller's variant, which must therefore hold a kUInt32.
    // A result of 400 shows that the whole text arrived, without its terminator.
    result_t Parse(const char*, std::uint32_t length, Variant* value) override {
      *value->Value<tags::kUInt32>() = length;
      return results::kOk;
    }
  } formatter;
  struct Failing final : IValueFormatter {
    result_t Format(const Variant&, char*, std::uint32_t*) override { return results::kUnexpected; }
    result_t Parse(const char*, std::uint32_t, Variant*) override { return results::kUnexpected; }
  } failing;
  auto io = Stream();
  Node root = New(io.get());
  ASSERT_EQ(root->SetValue("f", Variant::Of<tags::kUInt32>(0), &formatter), results::kOk);
  Variant length = Variant::Of<tags::kUInt32>(0);
  ASSERT_EQ(root->GetValue("f", &length, &formatter), results::kOk);
  EXPECT_EQ(*length.Value<tags::kUInt32>(), 400u);
  // The formatter's own error is not passed on; the storage answers kUnspecified and adds no
  // value.
  EXPECT_EQ(root->SetValue("g", Variant::Of<tags::kUInt32>(0), &failing), results::kUnspecified);
  EXPECT_EQ(root->SetValue("h", Variant{}, nullptr), results::kOk);
  std::uint32_t count = 0;
  ASSERT_EQ(root->GetValuesCount(&count), results::kOk);
  // Only "f" is present: "g" failed, and setting "h" to an empty variant succeeded without
  // creating anything.
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(root->SetValue("f", Variant{}, nullptr), results::kOk) << "an empty value removes";
  ASSERT_EQ(root->GetValuesCount(&count), results::kOk);
  EXPECT_EQ(count, 0u);
}

// ---- Files ----

class XmlFileTest : public XmlStorageTest {
 protected:
  // The process id and the test name keep parallel runs apart. The directory is cleared first,
  // because an aborted run with the same id could have left files that change the outcome.
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("xml_storage_test_" + std::to_string(platform::GetCurrentProcessId()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    path_ = (dir_ / "settings.xml").string();
    wide_path_.assign(path_.begin(), path_.end());
  }
  // The fault is set through a free function and outlives the fixture, so it is cleared here even
  // when a test stopped at a failed assertion. The leak checks of the base run last.
  void TearDown() override {
    testing::SetReplaceFault(nullptr);
    std::filesystem::remove_all(dir_);
    XmlStorageTest::TearDown();
  }
  std::string FileText() const {
    // Binary mode keeps the CRLF line ends, which the comparisons include.
    std::ifstream in(path_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  Node Open(bool read_only, result_t expected = results::kOk) {
    XmlStorage* root = NewRoot();
    const result_t r = root->InitFromFile(wide_path_.c_str(), read_only, nullptr);
    EXPECT_EQ(r, expected);
    auto node = Node::Adopt(root);
    if (Failed(r)) node.reset();
    return node;
  }

  std::filesystem::path dir_;
  std::string path_;
  std::u16string wide_path_;
};

TEST_F(XmlFileTest, MissingFileGivesANewDocumentThatFlushCreates) {
  // Opening a missing file read-only fails and creates nothing the next call could find. For
  // writing, the document starts empty and the file appears with the flush.
  Open(true, results::kUnspecified);
  Node root = Open(false);
  ASSERT_EQ(root->SetValue("v", Text("1"), nullptr), results::kOk);
  ASSERT_EQ(root->Flush(), results::kOk);
  EXPECT_EQ(FileText(), "<root v=\"1\" />\r\n");
  Node again = Open(true);
  EXPECT_EQ(Wide(again.get(), "v"), u"1");
}

TEST_F(XmlFileTest, FailedSaveLeavesTheOldFile) {
  std::ofstream(path_, std::ios::binary) << "<old/>";
  Node root = Open(false);
  ASSERT_EQ(root->SetValue("v", Text("new"), nullptr), results::kOk);
  // Lets the write step of the file replacement fail as if the disk were full; the other steps go
  // on. The unary plus turns the lambda into a plain function pointer.
  testing::SetReplaceFault(+[](testing::ReplaceStep step) -> result_t {
    return step == testing::ReplaceStep::kWrite ? results::kOutOfSpace : results::kOk;
  });
  EXPECT_EQ(root->Flush(), results::kOutOfSpace);
  EXPECT_EQ(FileText(), "<old/>");
  // One directory entry means that only the old file is there and no partly written one was left
  // beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_),
                          std::filesystem::directory_iterator()),
            1);
  testing::SetReplaceFault(nullptr);
  // A failed save must keep the modified mark. The next flush then writes the same change, with no
  // need to set the value again.
  EXPECT_TRUE(static_cast<XmlStorage*>(root.get())->modified());
  ASSERT_EQ(root->Flush(), results::kOk);
  EXPECT_EQ(FileText(), "<old v=\"new\" />\r\n");
}

// An interface description as a message bus keeps it: a DOCTYPE with a
// public and a system identifier and no subset.
TEST_F(XmlFileTest, DoctypeWithIdentifiersIsRead) {
  std::ofstream(path_, std::ios::binary)
      << "<!DOCTYPE node PUBLIC \"-//example//DTD Object Introspection 1.0//EN\"\n"
         " \"http://example.invalid/introspect.dtd\">\n"
         "<node>\n"
         "  <interface name=\"org.example.Settings\">\n"
         "    <method name=\"Get\">\n"
         "      <arg name=\"key\" type=\"s\" direction=\"in\"/>\n"
         "    </method>\n"
         "  </interface>\n"
         "</node>\n";
  Node root = Open(true);
  ASSERT_TRUE(root);
  Node interface = Child(root.get(), "interface");
  ASSERT_TRUE(interface);
  EXPECT_EQ(Wide(interface.get(), "name"), u"org.example.Settings");
  EXPECT_EQ(NodeName(Child(interface.get(), "method").get(), 0), "arg");
}

// A configuration file with its own internal subset is read, and written
// back with the subset as it was.
TEST_F(XmlFileTest, InternalSubsetIsReadAndWrittenBack) {
  // Kept apart so that the result can be compared with exactly this text. The entity value "]>"
  // would end the subset early if quotes were ignored.
  const std::string doctype =
      "<!DOCTYPE policymap [\n"
      "  <!ELEMENT policymap (policy)*>\n"
      "  <!ATTLIST policymap xmlns CDATA #FIXED ''>\n"
      "  <!ELEMENT policy EMPTY>\n"
      "  <!ATTLIST policy domain (delegate|coder|path) #IMPLIED\n"
      "    name CDATA #IMPLIED rights CDATA #IMPLIED value CDATA #IMPLIED>\n"
      "  <!ENTITY close \"]>\">\n"
      "]>";
  std::ofstream(path_, std::ios::binary)
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << doctype << "\n"
      << "<policymap>\n"
         "  <policy domain=\"coder\" rights=\"none\" pattern=\"PS\" />\n"
         "</policymap>\n";
  {
    Node root = Open(false);
    ASSERT_TRUE(root);
    Node policy = Child(root.get(), "policy");
    ASSERT_TRUE(policy);
    EXPECT_EQ(Wide(policy.get(), "rights"), u"none");
    // Replaces the value in place: in the output rights still stands between domain and pattern.
    ASSERT_EQ(policy->SetValue("rights", Text("read"), nullptr), results::kOk);
    ASSERT_EQ(root->Flush(), results::kOk);
  }
  // The writer's layout applies around the subset, with CRLF, four spaces of indentation and a
  // space before "?>". Inside the subset the original line feeds and spacing are kept.
  EXPECT_EQ(FileText(), "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n" + doctype + "\r\n" +
                            "<policymap>\r\n"
                            "    <policy domain=\"coder\" rights=\"read\" pattern=\"PS\" />\r\n"
                            "</policymap>\r\n");
  // Both nodes of the block above are released by now, so this reads what was saved and shows that
  // the storage accepts its own output.
  Node again = Open(true);
  ASSERT_TRUE(again);
}

}  // namespace
}  // namespace zun::data_storage

/*
 * Runs the adapter over an XML storage that keeps its text in memory, and compares what the
 * adapter shows with what the inner document holds. Some tests write through one adapter, flush,
 * and then open a second document and adapter on the same text, so that names and numbers have to
 * come from the stored form alone. Others keep a pointer to the inner node and look at it directly
 * between calls. When a test ends, the fixture checks that the objects and memory blocks it handed
 * out have been given back.
 */
#include "data_storage/values_free/values_free_adapter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data_storage/storage_node/tests/memory_io.h"
#include "data_storage/values_free/values_free_adapter_factory.h"
#include "data_storage/xml_storage/xml_storage.h"
#include "zun/rtl/testing/test_services.h"

namespace zun::data_storage {
namespace {

namespace tags = variant_tags;
using Node = InterfacePtr<IStorageNode>;
using testing::MemoryIO;

// The names the adapter gives to list entries: 0 is "0000", 12 is "0012".
std::string Name(std::uint32_t i) {
  char text[16];
  std::snprintf(text, sizeof text, "%04u", i);
  return text;
}

// The locator is declared before the factory and so outlives it. Objects made through it, nodes
// included, must be gone before its counters are read in TearDown.
class ValuesFreeAdapterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ValuesFreeAdapterFactory* factory = nullptr;
    ASSERT_EQ(CreateObject(&locator_, &factory), results::kOk);
    factory_ = InterfacePtr<ValuesFreeAdapterFactory>::Adopt(factory);
  }
  void TearDown() override {
    // The factory is itself one of the counted objects, so it goes first. Nodes are locals of the
    // test bodies and are released by then.
    factory_.reset();
    EXPECT_EQ(locator_.outstanding(), 0u);
    EXPECT_EQ(locator_.allocator.live_blocks(), 0);
  }

  // A new XML document written to `io`, or read from it when it has text.
  Node Xml(MemoryIO* io) {
    XmlStorage* xml = nullptr;
    EXPECT_EQ(CreateObject(&locator_, &xml), results::kOk);
    Node node(xml);
    // The node pointer holds a reference of its own; this gives up the one from CreateObject.
    xml->Release();
    // Text in the stream decides between a new document and a stored one, which is why a test that
    // reopens a document must have flushed it.
    if (io->data().empty()) {
      EXPECT_EQ(xml->InitNew(io, "root"), results::kOk);
    } else {
      EXPECT_EQ(xml->InitFromStream(io, false, nullptr), results::kOk);
    }
    return node;
  }
  Node Adapt(IStorageNode* inner) {
    Node adapter;
    EXPECT_EQ(factory_->CreateAdapter(inner, adapter.Out()), results::kOk);
    return adapter;
  }
  static std::string NodeName(IStorageNode* node, std::uint32_t index) {
    char buffer[64] = {};
    // On entry the size is the room in the buffer.
    std::uint32_t size = sizeof buffer;
    EXPECT_EQ(node->GetNodeName(index, buffer, &size), results::kOk);
    return buffer;
  }
  static std::uint32_t Nodes(IStorageNode* node) {
    // A start value that no test expects, so a count left unset shows.
    std::uint32_t n = 999;
    EXPECT_EQ(node->GetNodesCount(&n), results::kOk);
    return n;
  }
  static std::uint32_t Values(IStorageNode* node) {
    std::uint32_t n = 999;
    EXPECT_EQ(node->GetValuesCount(&n), results::kOk);
    return n;
  }

  zun::testing::TestLocator locator_;
  InterfacePtr<ValuesFreeAdapterFactory> factory_;
};

TEST_F(ValuesFreeAdapterTest, ListsAreElementsNamedItemAndComeBackNumbered) {
  // Below and above the size from which the adapter keeps its lists.
  for (const std::uint32_t count : {3u, 40u}) {
    SCOPED_TRACE(count);
    auto io = InterfacePtr<MemoryIO>::Adopt(new MemoryIO());
    {
      // The nodes of this block are let go before the text is read; Flush has written it into `io`
      // by then.
      Node root = Xml(io.get());
      Node top = Adapt(root.get());
      Node list;
      ASSERT_EQ(top->AddNode("list", list.Out()), results::kOk);
      for (std::uint32_t i = 0; i < count; ++i) {
        Node element;
        ASSERT_EQ(list->AddNode(Name(i).c_str(), element.Out()), results::kOk);
        ASSERT_EQ(element->SetValue("v", Variant::Of<tags::kInt32>(int(i)), nullptr), results::kOk);
      }
      ASSERT_EQ(top->SetValue("Port", Variant::Of<tags::kInt32>(8080), nullptr), results::kOk);
      ASSERT_EQ(top->Flush(), results::kOk);
    }
    const std::string& text = io->data();
    EXPECT_NE(text.find("<Port>8080</Port>"), std::string::npos) << text;
    EXPECT_NE(text.find("<item>"), std::string::npos) << text;
    // The numbers are not stored. They are counted anew from the order of the elements.
    EXPECT_EQ(text.find("0000"), std::string::npos);
    EXPECT_EQ(text.find("v=\""), std::string::npos);  // values are elements

    // A fresh adapter over a fresh document reads the same names.
    Node root = Xml(io.get());
    Node top = Adapt(root.get());
    EXPECT_EQ(Values(top.get()), 1u);
    Variant port = Variant::Of<tags::kInt32>(0);
    ASSERT_EQ(top->GetValue("Port", &port, nullptr), results::kOk);
    EXPECT_EQ(*port.Get<tags::kInt32>(), 8080);
    Node list;
    ASSERT_EQ(top->GetNode("list", list.Out()), results::kOk);
    ASSERT_EQ(Nodes(list.get()), count);
    for (std::uint32_t i = 0; i < count; ++i) {
      EXPECT_EQ(NodeName(list.get(), i), Name(i));
      Node element;
      ASSERT_EQ(list->GetNode(Name(i).c_str(), element.Out()), results::kOk);
      Variant v = Variant::Of<tags::kInt32>(-1);
      ASSERT_EQ(element->GetValue("v", &v, nullptr), results::kOk);
      EXPECT_EQ(*v.Get<tags::kInt32>(), int(i));
    }
    Node past;
    // The code for an index past the end tells the two ways apart: a list walked anew gives
    // kFileNotFound, a kept one kPathNotFound.
    EXPECT_EQ(list->GetNode(count, past.Out()),
              count < 32 ? results::kFileNotFound : results::kPathNotFound);
    Node first;
    // The suffix picks the overload by index: a plain 0 would convert to a name pointer just as
    // well, and the call would be ambiguous.
    ASSERT_EQ(list->GetNode(0u, first.Out()), results::kOk);
    char name[8];
    std::uint32_t size = sizeof name;
    ASSERT_EQ(first->GetName(name, &size), results::kOk);
    EXPECT_STREQ(name, "0000");
  }
}

TEST_F(ValuesFreeAdapterTest, OnlyChildrenNamedExactlyItemAreNumbered) {
  auto io = InterfacePtr<MemoryIO>::Adopt(new MemoryIO());
  Node root = Xml(io.get());
  for (const char* name : {"a", "item", "itemCount", "item"}) {
    Node child;
    ASSERT_EQ(root->AddNode(name, child.Out()), results::kOk);
    // One value makes the child a node; without it, and without children, the adapter would take
    // it for a value and leave it out of the node list.
    ASSERT_EQ(child->SetValue("empty", Variant::Of<tags::kInt32>(1), nullptr), results::kOk);
  }
  Node second;
  ASSERT_EQ(root->GetNode(3u, second.Out()), results::kOk);
  // A mark on the inner item at index 3, to prove below that "0001" means the second item and not
  // the second child.
  ASSERT_EQ(second->SetValue("unique_id", Variant::Of<tags::kInt32>(4), nullptr), results::kOk);

  Node top = Adapt(root.get());
  ASSERT_EQ(Nodes(top.get()), 4u);
  EXPECT_EQ(NodeName(top.get(), 0), "a");
  EXPECT_EQ(NodeName(top.get(), 1), "0000");
  EXPECT_EQ(NodeName(top.get(), 2), "itemCount");
  EXPECT_EQ(NodeName(top.get(), 3), "0001");
  Node found;
  ASSERT_EQ(top->GetNode("0001", found.Out()), results::kOk);
  Variant mark = Variant::Of<tags::kInt32>(0);
  ASSERT_EQ(found->GetValue("unique_id", &mark, nullptr), results::kOk);
  EXPECT_EQ(*mark.Get<tags::kInt32>(), 4);
  found.reset();
  // Two items take the places 0 and 1, so nothing stands at 2.
  EXPECT_EQ(top->GetNode("0002", found.Out()), results::kPathNotFound);
}

TEST_F(ValuesFreeAdapterTest, RemovingByNumberNeverRemovesAnotherItem) {
  auto io = InterfacePtr<MemoryIO>::Adopt(new MemoryIO());
  Node root = Xml(io.get());
  Node top = Adapt(root.get());
  for (int i = 0; i < 3; ++i) {
    Node child;
    ASSERT_EQ(top->AddNode(Name(i).c_str(), child.Out()), results::kOk);
    ASSERT_EQ(child->SetValue("v", Variant::Of<tags::kInt32>(i), nullptr), results::kOk);
  }
  // The inner storage can only remove its first item.
  EXPECT_EQ(top->RemoveNode("0002"), results::kNotSupported);
  // The refusal has left all three in place.
  ASSERT_EQ(Nodes(top.get()), 3u);
  EXPECT_EQ(top->RemoveNode("0000"), results::kOk);
  ASSERT_EQ(Nodes(top.get()), 2u);
  // The numbers close up after a removal: the item that was "0001" with the value 1 is now "0000".
  Node first;
  ASSERT_EQ(top->GetNode("0000", first.Out()), results::kOk);
  Variant v = Variant::Of<tags::kInt32>(-1);
  ASSERT_EQ(first->GetValue("v", &v, nullptr), results::kOk);
  EXPECT_EQ(*v.Get<tags::kInt32>(), 1);
}

TEST_F(ValuesFreeAdapterTest, ValuesAreChildrenAndUniqueIdStaysAValue) {
  auto io = InterfacePtr<MemoryIO>::Adopt(new MemoryIO());
  Node root = Xml(io.get());
  Node top = Adapt(root.get());
  ASSERT_EQ(top->SetValue("Port", Variant::Of<tags::kInt32>(2), nullptr), results::kOk);
  ASSERT_EQ(top->SetValue("unique_id", Variant::Of<tags::kUInt32>(77), nullptr), results::kOk);
  // One value child and the id. The id is listed at index 0 although it was set second.
  EXPECT_EQ(Values(top.get()), 2u);
  char name[16];
  std::uint32_t size = sizeof name;
  ASSERT_EQ(top->GetValueName(0, name, &size), results::kOk);
  EXPECT_STREQ(name, "unique_id");
  size = sizeof name;
  ASSERT_EQ(top->GetValueName(1, name, &size), results::kOk);
  EXPECT_STREQ(name, "Port");
  Variant port = Variant::Of<tags::kInt32>(0);
  ASSERT_EQ(top->GetValue(1u, &port, nullptr), results::kOk);
  EXPECT_EQ(*port.Get<tags::kInt32>(), 2);
  EXPECT_EQ(Nodes(root.get()), 1u);  // Port only; unique_id is the root's own
  std::uint32_t inner_values = 0;
  ASSERT_EQ(root->GetValuesCount(&inner_values), results::kOk);
  EXPECT_EQ(inner_values, 1u);
  Variant missing;
  // No numbered value exists here, and the lookup by number does not fall back to the inner
  // storage.
  EXPECT_EQ(top->GetValue("0003", &missing, nullptr), results::kFileNotFound);
  EXPECT_EQ(top->GetValueName(2, name, &size), results::kFileNotFound);
}

TEST_F(ValuesFreeAdapterTest, EverySetValueAddsAValueChild) {
  struct Case {
    std::vector<const char*> names;   // set in order, the values 1, 2, ...
    std::vector<const char*> stored;  // in the document, in order
    std::vector<const char*> shown;   // value names through a fresh adapter
  };
  const Case cases[] = {
      {{"Dup", "Dup"}, {"<Dup>1</Dup>", "<Dup>2</Dup>"}, {"Dup", "Dup"}},
      {{"0000", "0001", "0002"},
       {"<item>1</item>", "<item>2</item>", "<item>3</item>"},
       {"0000", "0001", "0002"}},
      // A number repeated adds too: the second is the next "item".
      {{"0000", "0000"}, {"<item>1</item>", "<item>2</item>"}, {"0000", "0001"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names.front());
    auto io = InterfacePtr<MemoryIO>::Adopt(new MemoryIO());
    {
      Node root = Xml(io.get());
      Node top = Adapt(root.get());
      for (std::size_t i = 0; i < c.names.size(); ++i)
        ASSERT_EQ(top->SetValue(c.names[i], Variant::Of<tags::kInt32>(int(i) + 1), nullptr),
                  results::kOk);
      ASSERT_EQ(top->Flush(), results::kOk);
      // As many children as calls: no call has overwritten an earlier value.
      EXPECT_EQ(Nodes(root.get()), c.names.size());
    }
    const std::string& text = io->data();
    std::size_t at = 0;
    for (const char* element : c.stored) {
      // Searching on from the last match checks the order as well as the presence.
      at = text.find(element, at);
      ASSERT_NE(at, std::string::npos) << element << " in " << text;
    }

    Node root = Xml(io.get());
    Node top = Adapt(root.get());
    ASSERT_EQ(Values(top.get()), c.shown.size());
    for (std::uint32_t i = 0; i < c.shown.size(); ++i) {
      char name[16];
      std::uint32_t size = sizeof name;
      ASSERT_EQ(top->GetValueName(i, name, &size), results::kOk);
      EXPECT_STREQ(name, c.shown[i]);
      Variant v = Variant::Of<tags::kInt32>(0);
      ASSERT_EQ(top->GetValue(i, &v, nullptr), results::kOk);
      EXPECT_EQ(*v.Get<tags::kInt32>(), int(i) + 1);
    }
    // By name, the first of them.
    Variant first = Variant::Of<tags::kInt32>(0);
    ASSERT_EQ(top->GetValue(c.names.front(), &first, nullptr), results::kOk);
    EXPECT_EQ(*first.Get<tags::kInt32>(), 1);
  }
}

TEST_F(ValuesFreeAdapterTest, EmptyNodesCarryAMarkerUntilSomethingGoesIn) {
  auto io = InterfacePtr<MemoryIO>::Adopt(new MemoryIO());
  Node root = Xml(io.get());
  Node top = Adapt(root.get());
  Node settings;
  ASSERT_EQ(top->AddNode("Settings", settings.Out()), results::kOk);
  Node inner;
  // The inner node is fetched past the adapter, because the adapter does not list the marker as a
  // value.
  ASSERT_EQ(root->GetNode("Settings", inner.Out()), results::kOk);
  Variant marker;
  ASSERT_EQ(inner->GetValue("empty", &marker, nullptr), results::kOk);
  EXPECT_EQ(Nodes(top.get()), 1u);  // a marked node is a node, not a value
  // The first content takes the marker away; otherwise the value child of Settings would be read
  // as a node.
  ASSERT_EQ(settings->SetValue("x", Variant::Of<tags::kInt32>(1), nullptr), results::kOk);
  EXPECT_EQ(inner->GetValue("empty", &marker, nullptr), results::kFileNotFound);

  InterfacePtr<IStorageNodeOptions> options;
  ASSERT_EQ(top->QueryInterface(IStorageNodeOptions::kIid, options.OutVoid()), results::kOk);
  // The option belongs to the adapter whose AddNode is called, here the one at the top; children
  // made afterwards inherit it.
  ASSERT_EQ(options->SetOptions(values_free_options::kNoEmptyMarker), results::kOk);
  Node bare;
  ASSERT_EQ(top->AddNode("Bare", bare.Out()), results::kOk);
  inner.reset();
  ASSERT_EQ(root->GetNode("Bare", inner.Out()), results::kOk);
  EXPECT_EQ(inner->GetValue("empty", &marker, nullptr), results::kFileNotFound);
  std::uint32_t word = 0;
  ASSERT_EQ(options->GetOptions(&word), results::kOk);
  EXPECT_EQ(word, values_free_options::kNoEmptyMarker);
}

TEST_F(ValuesFreeAdapterTest, NamesTruncateAndLocationsFollowTheInnerNode) {
  auto io = InterfacePtr<MemoryIO>::Adopt(new MemoryIO());
  Node root = Xml(io.get());
  Node top = Adapt(root.get());
  char name[8];
  std::uint32_t size = sizeof name;
  ASSERT_EQ(top->GetName(name, &size), results::kOk);
  EXPECT_STREQ(name, "root");
  Node child;
  ASSERT_EQ(top->AddNode("LongerName", child.Out()), results::kOk);
  // Room for five characters holds four letters and the terminator.
  size = 5;
  ASSERT_EQ(child->GetName(name, &size), results::kOk);
  EXPECT_STREQ(name, "Long");

  InterfacePtr<IStorageNodeLocation> location;
  // Offered here because the XML storage below offers it; the adapter asks the inner node first.
  EXPECT_EQ(top->QueryInterface(IStorageNodeLocation::kIid, location.OutVoid()), results::kOk);
  location.reset();

  child.reset();
  EXPECT_EQ(factory_->CreateAdapter(nullptr, child.Out()), results::kInvalidArgument);
  EXPECT_EQ(factory_->CreateAdapter(root.get(), nullptr), results::kInvalidArgument);
}

}  // namespace
}  // namespace zun::data_storage

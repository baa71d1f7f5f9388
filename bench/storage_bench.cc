// The XML storage against tinyxml2 and pugixml: parsing and writing the same
// document of settings-like records (1 MB and 10 MB); and the storage
// serializer's round trip of a settings record through the JSON and the XML
// storage. Each parse includes destroying the document; writes go to memory.
// "Parse" of the XML storage is a storage made from the text (the nesting
// check, then TinyXML's parser); TinyXmlParse is TinyXML's parser alone.
#include <benchmark/benchmark.h>
#include <tinyxml.h>
#include <tinyxml2.h>
#include <pugixml.hpp>

#include <cstdio>
#include <string>
#include <vector>

#include "data_storage/json_storage/json_storage_open.h"
#include "data_storage/storage_node/tests/memory_io.h"
#include "data_storage/storage_serializer/storage_serializer.h"
#include "data_storage/xml_storage/xml_nesting.h"
#include "data_storage/xml_storage/xml_nesting_walk.h"
#include "data_storage/xml_storage/xml_storage.h"
#include "serialization/source/metainfo_registry_impl.h"
#include "zun/data_storage/date_time.h"
#include "zun/rtl/testing/test_services.h"
#include "zun/serialization/describe.h"

namespace bench {

struct Endpoint {
  zun::wstring_t host;
  std::uint16_t port = 0;
};
ZUN_DECLARE_SERIALIZABLE(Endpoint, 0x5e7700a1)
struct Entry {
  // The descriptor below marks this field as the key of an entry.
  zun::wstring_t name;
  std::int32_t weight = 0;
};
ZUN_DECLARE_SERIALIZABLE(Entry, 0x5e7700a2)
struct Settings {
  zun::wstring_t title;
  double ratio = 0;
  // A plain 64-bit integer in memory, but described with the date and time type code instead of
  // the one that would follow from its C++ type.
  std::uint64_t created = 0;
  zun::ByteVector blob;
  bool enabled = false;
  Endpoint primary;
  std::vector<Entry> entries;
  std::vector<Endpoint> mirrors;
  std::vector<std::uint32_t> numbers;
};
ZUN_DECLARE_SERIALIZABLE(Settings, 0x5e7700a3)

ZUN_DEFINE_SERIALIZABLE(Endpoint, ZUN_FIELD(Endpoint, host), ZUN_FIELD(Endpoint, port))
ZUN_DEFINE_SERIALIZABLE(Entry, ZUN_FIELD_FLAGS(Entry, name, zun::field_flags::kKey),
                        ZUN_FIELD(Entry, weight))
ZUN_DEFINE_SERIALIZABLE(Settings, ZUN_FIELD(Settings, title), ZUN_FIELD(Settings, ratio),
                        ZUN_FIELD_AS(Settings, created, zun::type_codes::kDateTime),
                        ZUN_FIELD(Settings, blob), ZUN_FIELD(Settings, enabled),
                        ZUN_FIELD(Settings, primary), ZUN_FIELD(Settings, entries),
                        ZUN_FIELD(Settings, mirrors), ZUN_FIELD(Settings, numbers))

}  // namespace bench

namespace {

using namespace zun;
using namespace zun::data_storage;
using Node = InterfacePtr<IStorageNode>;

// Records as elements with attributes, a text and children, until the text
// reaches `bytes`; in the storage's own layout.
std::string MakeXml(std::size_t bytes) {
  std::string text = "<settings version=\"3\">\r\n";
  // snprintf cuts a longer record at 511 characters, which would leave the XML broken, so a longer
  // template needs a larger buffer.
  char record[512];
  // The size is tested before each record, so the text passes the target by less than one record
  // plus the closing tag. Record 7 gets enabled 1, ratio 1.000000, bytes 000AFF07 and limits 7, 7
  // and 14.
  for (unsigned i = 0; text.size() < bytes; ++i) {
    std::snprintf(record, sizeof record,
                  "    <record id=\"%u\" name=\"record %u\" enabled=\"%u\" ratio=\"%.6f\">\r\n"
                  "        note &amp; text %u\r\n"
                  "        <target path=\"C:\\Program Files\\Corvane\\%u.dat\" "
                  "when=\"13417168089123456%u\" bytes=\"000AFF%02X\" />\r\n"
                  "        <limits item_0000=\"%u\" item_0001=\"%u\" item_0002=\"%u\" />\r\n"
                  "    </record>\r\n",
                  i, i, i % 3 != 0, i / 7.0, i, i, i % 10, i % 256, i % 100, i, i * 2);
    text += record;
  }
  text += "</settings>\r\n";
  return text;
}

// The first call builds both documents, whichever size it asks for, and they stay for the life of
// the program, so the returned reference remains valid. Any argument other than 1 selects the 10
// MiB text.
const std::string& Xml(std::int64_t megabytes) {
  static const std::string one = MakeXml(1u << 20);
  static const std::string ten = MakeXml(10u << 20);
  return megabytes == 1 ? one : ten;
}

void Sizes(benchmark::internal::Benchmark* b) { b->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond); }

// ---- Parsing ----

void BM_Xml_Parse_Storage(benchmark::State& state) {
  const std::string& text = Xml(state.range(0));
  zun::testing::TestLocator locator;
  for (auto _ : state) {
    XmlStorage* root = nullptr;
    CreateObject(&locator, &root);
    if (Failed(root->InitFromText(text.c_str(), nullptr))) state.SkipWithError("parse failed");
    // Drops the only reference held here, so destroying the tree falls within the timing, as it
    // does for the other parsers, whose documents are locals of the loop.
    root->Release();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_Xml_Parse_Storage)->Apply(Sizes);

void BM_Xml_Parse_NestingCheck(benchmark::State& state) {
  std::string text = Xml(state.range(0));
  // The text is copied because the shared one is const. With eight zero bytes added, reads a
  // little beyond the last character stay inside the string. They also enter the byte count below,
  // which is negligible next to a megabyte.
  text.append(8, '\0');
  // The generated document nests three elements deep, settings, record and target, and so stays
  // far below the limit of 512.
  for (auto _ : state) benchmark::DoNotOptimize(FindNestingBeyond(text.c_str(), 512));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_Xml_Parse_NestingCheck)->Apply(Sizes);

// The check's exact half alone, which it runs only for documents that its
// byte scan cannot bound below the limit.
void BM_Xml_Parse_NestingWalk(benchmark::State& state) {
  std::string text = Xml(state.range(0));
  // Padded in the same way as for the nesting check, so both functions run over identical input.
  text.append(8, '\0');
  for (auto _ : state) benchmark::DoNotOptimize(WalkNesting(text.c_str(), 512));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_Xml_Parse_NestingWalk)->Apply(Sizes);

void BM_Xml_Parse_TinyXml(benchmark::State& state) {
  const std::string& text = Xml(state.range(0));
  for (auto _ : state) {
    TiXmlDocument document;
    // The parser gets no length and relies on the terminating zero that c_str provides.
    document.Parse(text.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    benchmark::DoNotOptimize(document.FirstChild());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_Xml_Parse_TinyXml)->Apply(Sizes);

void BM_Xml_Parse_TinyXml2(benchmark::State& state) {
  const std::string& text = Xml(state.range(0));
  for (auto _ : state) {
    tinyxml2::XMLDocument document;
    // Parse copies the text into a buffer of the document before working on it, so that copy is
    // included in the time.
    document.Parse(text.c_str(), text.size());
    benchmark::DoNotOptimize(document.FirstChild());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_Xml_Parse_TinyXml2)->Apply(Sizes);

void BM_Xml_Parse_Pugixml(benchmark::State& state) {
  const std::string& text = Xml(state.range(0));
  for (auto _ : state) {
    pugi::xml_document document;
    // load_buffer works on a private copy, which leaves the shared text unchanged for later
    // iterations and benchmarks. The copying is timed along with the parse.
    document.load_buffer(text.data(), text.size());
    benchmark::DoNotOptimize(document.first_child());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_Xml_Parse_Pugixml)->Apply(Sizes);

// ---- Writing ----

void BM_Xml_Write_Storage(benchmark::State& state) {
  const std::string& text = Xml(state.range(0));
  zun::testing::TestLocator locator;
  // Holds the document in memory for both the initial read and the flushes. It is declared before
  // the node, so it is destroyed after the storage that was opened on it.
  auto io = InterfacePtr<data_storage::testing::MemoryIO>::Adopt(
      new data_storage::testing::MemoryIO(text));
  XmlStorage* root = nullptr;
  CreateObject(&locator, &root);
  root->InitFromStream(io.get(), false, nullptr);
  // Takes over the reference from the raw pointer, so the storage is released when the function
  // ends.
  Node node = Node::Adopt(root);
  for (auto _ : state) {
    if (Failed(node->Flush())) state.SkipWithError("flush failed");
  }
  // Uses the size of what the stream holds after the last flush, while the writers below count the
  // size of the source text.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(io->data().size()));
}
BENCHMARK(BM_Xml_Write_Storage)->Apply(Sizes);

void BM_Xml_Write_TinyXml(benchmark::State& state) {
  const std::string& text = Xml(state.range(0));
  TiXmlDocument document;
  document.Parse(text.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
  for (auto _ : state) {
    // A printer collects its output, so each iteration needs a new one; a reused printer would
    // keep growing.
    TiXmlPrinter printer;
    // Four spaces and CRLF repeat the layout of MakeXml, so the output stays close in size to the
    // source text used for the rate.
    printer.SetIndent("    ");
    printer.SetLineBreak("\r\n");
    document.Accept(&printer);
    benchmark::DoNotOptimize(printer.Size());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_Xml_Write_TinyXml)->Apply(Sizes);

void BM_Xml_Write_TinyXml2(benchmark::State& state) {
  const std::string& text = Xml(state.range(0));
  tinyxml2::XMLDocument document;
  document.Parse(text.c_str(), text.size());
  for (auto _ : state) {
    // Without a file argument the printer writes into its own memory. Its line breaks are a bare
    // LF, so the output is somewhat shorter than the text counted below.
    tinyxml2::XMLPrinter printer;
    document.Print(&printer);
    benchmark::DoNotOptimize(printer.CStrSize());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_Xml_Write_TinyXml2)->Apply(Sizes);

// pugixml delivers the document in successive pieces, so each call appends to what is already
// there.
struct StringWriter final : pugi::xml_writer {
  void write(const void* data, size_t size) override {
    out.append(static_cast<const char*>(data), size);
  }
  std::string out;
};

void BM_Xml_Write_Pugixml(benchmark::State& state) {
  const std::string& text = Xml(state.range(0));
  pugi::xml_document document;
  document.load_buffer(text.data(), text.size());
  for (auto _ : state) {
    StringWriter writer;
    // The flags do not suppress the declaration, so pugixml puts an XML declaration at the top,
    // which the source text does not have.
    document.save(writer, "    ", pugi::format_indent, pugi::encoding_utf8);
    benchmark::DoNotOptimize(writer.out.size());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_Xml_Write_Pugixml)->Apply(Sizes);

// ---- The storage serializer's round trip ----

class SerializerBench {
 public:
  // Registers the nested Endpoint and Entry along with Settings, then creates the serializer over
  // that registry. The record is filled once, so the timed loops only read it.
  SerializerBench() {
    services::MetaInfoRegistryImpl* registry = nullptr;
    CreateObject(&locator_, &registry);
    registry_ = InterfacePtr<services::MetaInfoRegistryImpl>::Adopt(registry);
    registry_->RegisterMetaInfo(DescriptorOf<bench::Endpoint>());
    registry_->RegisterMetaInfo(DescriptorOf<bench::Entry>());
    registry_->RegisterMetaInfo(DescriptorOf<bench::Settings>());
    StorageSerializer* serializer = nullptr;
    CreateObject(&locator_, &serializer, static_cast<IMetaInfoRegistry*>(registry_.get()), false);
    serializer_ = InterfacePtr<StorageSerializer>::Adopt(serializer);
    // The euro sign is one UTF-16 unit and the smile is a surrogate pair. In UTF-8 they take three
    // and four bytes, so the strings exercise both conversions.
    record_.title = wstring_t(u"Euro \u20ac and smile \U0001F600");
    // One third has no finite decimal form, so writing it as text takes many digits, unlike a
    // value such as 0.5.
    record_.ratio = 1.0 / 3.0;
    record_.created = datetime::DateTime::FromParts(2026, 2, 5, 7, 8, 9, 123, 456).value();
    // Includes a zero and a line feed, bytes that cannot simply be copied into a text format.
    record_.blob = ByteVector{0x00, 0x0a, 0xff, 0x01};
    record_.enabled = true;
    record_.primary = {wstring_t(u"primary.example"), 8080};
    // The two names differ because the name is the key field of an entry.
    record_.entries = {{wstring_t(u"alpha"), 1}, {wstring_t(u"beta"), -2}};
    record_.mirrors = {{wstring_t(u"m0"), 1}, {wstring_t(u"m1"), 2}, {wstring_t(u"m2"), 3}};
    record_.numbers = {1, 2, 3, 4, 5};
  }

  // The accessors lend pointers without adding a reference, so what they return must not be used
  // after the bench object is gone.
  IServiceLocator* locator() { return &locator_; }
  IStorageSerializer* serializer() { return serializer_.get(); }
  const bench::Settings& record() const { return record_; }

 private:
  // Declared first so that it is destroyed last, after the serializer and the registry that were
  // created with it.
  zun::testing::TestLocator locator_;
  InterfacePtr<services::MetaInfoRegistryImpl> registry_;
  InterfacePtr<StorageSerializer> serializer_;
  bench::Settings record_;
};

void BM_StorageSerializer_RoundTrip_Json(benchmark::State& state) {
  SerializerBench b;
  const ObjectRef ref{&b.record(), DescriptorOf<bench::Settings>()};
  for (auto _ : state) {
    string_t text;
    {
      // This root lives only in the inner block. It is flushed and then released before the same
      // text is opened again for reading.
      Node root;
      OpenJsonString(b.locator(), &text, false, nullptr, false, root.Out());
      b.serializer()->Serialize(ref, root.get());
      root->Flush();
    }
    // A new object in each iteration, so its allocations are timed and nothing from an earlier
    // read can hide a missing field.
    bench::Settings read;
    Node root;
    OpenJsonString(b.locator(), &text, true, nullptr, false, root.Out());
    // The result checked is that of the read at the end, which works on what the first half wrote
    // into the text.
    if (Failed(b.serializer()->Deserialize(root.get(), &read, DescriptorOf<bench::Settings>())))
      state.SkipWithError("read failed");
    benchmark::DoNotOptimize(read.numbers.size());
  }
}
BENCHMARK(BM_StorageSerializer_RoundTrip_Json)->Unit(benchmark::kMicrosecond);

void BM_StorageSerializer_RoundTrip_Xml(benchmark::State& state) {
  SerializerBench b;
  const ObjectRef ref{&b.record(), DescriptorOf<bench::Settings>()};
  for (auto _ : state) {
    // The XML trip goes through a wide string and the JSON trip through a narrow one, so the two
    // times also reflect different text forms.
    wstring_t text;
    {
      XmlStorage* root = nullptr;
      CreateObject(b.locator(), &root);
      // The storage gets the address of the text, which is declared outside the block and
      // therefore outlives the node that writes to it.
      root->InitFromWideString(&text, false, nullptr);
      Node node = Node::Adopt(root);
      b.serializer()->Serialize(ref, node.get());
      node->Flush();
    }
    bench::Settings read;
    XmlStorage* root = nullptr;
    CreateObject(b.locator(), &root);
    // The same call as for writing, but with true for the flag, as in the second opening of the
    // JSON trip.
    root->InitFromWideString(&text, true, nullptr);
    Node node = Node::Adopt(root);
    if (Failed(b.serializer()->Deserialize(node.get(), &read, DescriptorOf<bench::Settings>())))
      state.SkipWithError("read failed");
    benchmark::DoNotOptimize(read.numbers.size());
  }
}
BENCHMARK(BM_StorageSerializer_RoundTrip_Xml)->Unit(benchmark::kMicrosecond);

}  // namespace

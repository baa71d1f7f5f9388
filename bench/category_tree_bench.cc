// The shipped format registry: loading it (XML storage and category tree)
// against pugixml parsing the same file into a plain map from id to the same
// records, and LookupFullFormat against a lookup and copy in that map.
#include <benchmark/benchmark.h>

#include <fstream>
#include <map>
#include <pugixml.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "data_storage/xml_storage/xml_storage_factory.h"
#include "format_recognizer/category_tree/category_tree.h"
#include "zun/rtl/object.h"
#include "zun/rtl/testing/test_services.h"
#include "zun/rtl/text_conversion.h"

namespace {

using namespace zun;
using namespace zun::format_recognizer;

std::string ShippedText() {
  std::ifstream in(ZUN_FORMAT_REGISTRY, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The peer's records: what a format entry holds, in standard containers.
struct PlainFormat {
  std::u16string name, description;
  std::vector<std::u16string> extensions, mimeTypes;
  std::set<std::uint32_t> categories;
};
struct PlainRegistry {
  std::map<std::uint32_t, PlainFormat> formats;
  std::map<std::uint32_t, std::pair<std::u16string, std::u16string>> categories;
};

std::u16string Wide(const char* text) {
  wstring_t wide;
  Widen(text, wide);
  return std::u16string(wide.view());
}

std::vector<std::u16string> Split(const char* text) {
  std::vector<std::u16string> pieces(1);
  for (char16_t c : Wide(text)) {
    if (c == u';')
      pieces.emplace_back();
    else
      pieces.back() += c;
  }
  return pieces;
}

void Walk(const pugi::xml_node& node, std::uint32_t category, PlainRegistry& registry) {
  for (const pugi::xml_node& child : node.children()) {
    const std::string_view name = child.name();
    const auto id = static_cast<std::uint32_t>(std::stoull(child.attribute("id").value(), nullptr, 0));
    if (name == "category") {
      registry.categories[id] = {Wide(child.attribute("name").value()),
                                 Wide(child.attribute("description").value())};
      Walk(child, id, registry);
    } else if (name == "format") {
      PlainFormat& format = registry.formats[id];
      format.name = Wide(child.attribute("name").value());
      format.description = Wide(child.attribute("description").value());
      if (auto a = child.attribute("extensions")) format.extensions = Split(a.value());
      if (auto a = child.attribute("mime")) format.mimeTypes = Split(a.value());
      format.categories.insert(category);
    } else if (name == "format_ref") {
      registry.formats[id].categories.insert(category);
    }
  }
}

PlainRegistry LoadPlain(const std::string& text) {
  pugi::xml_document document;
  document.load_buffer(text.data(), text.size());
  PlainRegistry registry;
  Walk(document.child("data_formats").child("categories_tree"), 1, registry);
  return registry;
}

struct Ours {
  zun::testing::TestLocator services;
  InterfacePtr<data_storage::XmlStorageFactory> xml;
  Ours() { CreateObject(&services, xml.Out()); }
  CategoryTree* Load(const std::string& text) {
    InterfacePtr<data_storage::IStorageNode> root;
    xml->CreateFromText(text.c_str(), root.Out());
    CategoryTree* tree = nullptr;
    CategoryTree::CreateTree(root.get(), &services.tracer, &tree);
    return tree;
  }
};

void BM_Zun_LoadRegistry(benchmark::State& state) {
  const std::string text = ShippedText();
  Ours ours;
  for (auto _ : state) {
    CategoryTree* tree = ours.Load(text);
    benchmark::DoNotOptimize(tree);
    tree->Release();
  }
}
BENCHMARK(BM_Zun_LoadRegistry);

void BM_Pugixml_LoadRegistry(benchmark::State& state) {
  const std::string text = ShippedText();
  for (auto _ : state) {
    PlainRegistry registry = LoadPlain(text);
    benchmark::DoNotOptimize(registry);
  }
}
BENCHMARK(BM_Pugixml_LoadRegistry);

void BM_Zun_LookupFullFormat(benchmark::State& state) {
  Ours ours;
  CategoryTree* tree = ours.Load(ShippedText());
  std::vector<std::uint32_t> ids;
  for (const FormatEntry& format : tree->formats()) ids.push_back(format.id);
  std::size_t i = 0;
  for (auto _ : state) {
    FullFormatRecord record;
    tree->LookupFullFormat(ids[i++ % ids.size()], &record);
    benchmark::DoNotOptimize(record);
  }
  tree->Release();
}
BENCHMARK(BM_Zun_LookupFullFormat);

void BM_Map_LookupFullFormat(benchmark::State& state) {
  const PlainRegistry registry = LoadPlain(ShippedText());
  std::vector<std::uint32_t> ids;
  for (const auto& [id, format] : registry.formats) ids.push_back(id);
  std::size_t i = 0;
  for (auto _ : state) {
    PlainFormat record = registry.formats.find(ids[i++ % ids.size()])->second;
    benchmark::DoNotOptimize(record);
  }
}
BENCHMARK(BM_Map_LookupFullFormat);

}  // namespace

// Writes the category tree fuzzer's seeds into the folder it is given: the
// shipped registry file and small registries of the refused and accepted
// kinds (sections mixed, ids of the wrong kind, references before and
// without their format, lists with empty pieces, a category below its own
// descendant).
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string dir = argv[1];
  std::ifstream shipped(ZUN_FORMAT_REGISTRY, std::ios::binary);
  std::stringstream registry;
  registry << shipped.rdbuf();
  const std::string seeds[] = {
      registry.str(),
      "<formats/>",
      "<data_formats><categories/><categories_tree/></data_formats>",
      "<data_formats><categories_tree/><formats/></data_formats>",
      "<data_formats><categories><category id='2'/></categories>"
      "<formats><format id='9' name='n'/></formats></data_formats>",
      "<data_formats><categories_tree><format id='5'/><category id='5'/></categories_tree>"
      "</data_formats>",
      "<data_formats><categories_tree><category id='3'><format_ref id='7'/></category>"
      "<category id='7'/><format_ref id='99'/></categories_tree></data_formats>",
      "<data_formats><categories_tree><format id=' \t0x1A' extensions='a;;b;' mime=''/>"
      "<format id='0x100000005' colour='x'/><category id='4' mime='m'/></categories_tree>"
      "</data_formats>",
      "<data_formats><categories_tree><category id='2'><format id='100'/><category id='3'>"
      "<format id='101'/><category id='2'/></category></category></categories_tree>"
      "</data_formats>",
      "<data_formats><categories_tree><format id='9'><format id='10'/></format>"
      "</categories_tree></data_formats>",
  };
  int n = 0;
  for (const std::string& seed : seeds) {
    std::ofstream(dir + "/seed" + std::to_string(n++) + ".xml", std::ios::binary) << seed;
  }
  return 0;
}

/*
 * Runs `openssl asn1parse` over the given bytes and rebuilds its flat, depth-marked listing as a
 * tree. The bytes go through a file in a TempDir, RunCommand collects the text, and each matching
 * line becomes a node hung under the last open node one level up.
 */
#include "filesystem_services/source/file_signature_verifier/testing/asn1_dump.h"

#include <regex>
#include <sstream>
#include <stdexcept>

#include "filesystem_services/source/file_signature_verifier/testing/signing_fixture.h"

namespace zun::filesystem_services::testing {

Asn1DumpNode DumpAsn1(const std::vector<std::uint8_t>& bytes) {
  TempDir dir;
  WriteFileBytes(dir.Path("in.der"), bytes);
  std::string text;
  if (RunCommand("openssl asn1parse -inform DER -in '" + dir.Path("in.der") + "' 2>/dev/null",
                 &text) != 0) {
    throw std::runtime_error("openssl asn1parse failed");
  }
  //     0:d=0  hl=4 l=4866 cons: SEQUENCE
  static const std::regex kLine(R"(^\s*(\d+):d=(\d+)\s+hl=(\d+)\s+l=\s*(\d+)\s+(cons|prim):\s*(.*)$)");
  Asn1DumpNode root;
  std::vector<Asn1DumpNode*> path;  // path[d] is the open node at depth d
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::smatch m;
    if (!std::regex_match(line, m, kLine)) continue;
    const std::size_t depth = std::stoul(m[2]);
    Asn1DumpNode node;
    node.offset = std::stoul(m[1]);
    node.header = std::stoul(m[3]);
    node.length = std::stoul(m[4]);
    node.constructed = m[5] == "cons";
    std::string rest = m[6];
    // Only the first colon splits, so a value may hold colons itself: `OBJECT            :sha256`
    // gives the type "OBJECT" and the value "sha256" once the padding is cut.
    if (const std::size_t colon = rest.find(':'); colon != std::string::npos) {
      node.value = rest.substr(colon + 1);
      rest.resize(colon);
    }
    while (!rest.empty() && rest.back() == ' ') rest.pop_back();
    node.type = rest;
    while (!node.value.empty() && node.value.back() == ' ') node.value.pop_back();
    if (depth == 0) {
      if (!path.empty()) break;  // only the first element
      root = node;
      path.assign(1, &root);
      continue;
    }
    if (depth > path.size()) throw std::runtime_error("asn1parse: unexpected depth");
    // Closes the nodes at this depth and deeper before the parent's children grow: push_back may
    // move the siblings, and by then `path` holds no pointer to them.
    path.resize(depth);
    path.back()->children.push_back(node);
    path.push_back(&path.back()->children.back());
  }
  if (path.empty()) throw std::runtime_error("asn1parse: no element");
  return root;
}

}  // namespace zun::filesystem_services::testing

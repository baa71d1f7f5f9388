// The database a storage file holds, read with Debian's sqlite3 tool, and
// the key hash it depends on.
#include <cstdio>
#include <random>
#include <string>
#include <unordered_map>

#include "key_value_storage/storage/key_hash.h"
#include "key_value_storage/testing/kv_testing.h"

namespace zun::data_storage {
namespace {

using testing::B;
using testing::S;

// Standard error is merged into the answer, so a message from the tool fails the comparison
// instead of getting lost. Both arguments go through the shell: `file` must hold no single quote,
// and `sql` no double quote, dollar sign, backquote or backslash. When popen fails the answer is
// an empty string.
std::string Tool(const std::string& file, const std::string& sql) {
  const std::string command = "sqlite3 -batch '" + file + "' \"" + sql + "\" 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  char buffer[512];
  while (pipe && std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
  if (pipe) pclose(pipe);
  return out;
}

class FormatTest : public testing::KeyValueStorageTest {};

TEST_F(FormatTest, TheFileIsTheDocumentedDatabase) {
  {
    auto storage = Open("format.kvdb");
    std::int64_t index = 0;
    ASSERT_EQ(storage->Add(B("a"), B("value of a"), &index), 0);
    EXPECT_EQ(index, 1);
  }
  const std::string file = File("format.kvdb");
  EXPECT_EQ(Tool(file, "PRAGMA journal_mode"), "wal\n");
  EXPECT_EQ(Tool(file, "PRAGMA table_info(storage)"),
            "0|id|INTEGER|0||1\n1|keyhash|INTEGER|0||0\n2|keylob|BLOB|0||0\n3|valuelob|BLOB|0||0\n");
  // The third field is the index's unique flag. Its 0 lets two keys of one hash both be stored.
  EXPECT_EQ(Tool(file, "PRAGMA index_list(storage)"), "0|storage_key|0|c|0\n");
  EXPECT_EQ(Tool(file, "PRAGMA index_info(storage_key)"), "0|1|keyhash\n");
  // An AUTOINCREMENT column would add the table sqlite_sequence here.
  EXPECT_EQ(Tool(file, "SELECT name FROM sqlite_master WHERE type = 'table'"), "storage\n");
  // 2654435866 is 0x9e377a1a, the hash of "a". It is above the signed 32-bit maximum, so the
  // column must keep it as a positive 64-bit number.
  EXPECT_EQ(Tool(file, "SELECT id, keyhash, hex(keylob), CAST(valuelob AS TEXT) FROM storage"),
            "1|2654435866|61|value of a\n");
}

// Hashes are stored in the files, so a changed result here means that records already written are
// no longer found by their key.
TEST(CalculateHashTest, KnownKeys) {
  const struct {
    const char* key;
    std::uint32_t hash;
  } cases[] = {{"", 0}, {"a", 0x9e377a1a}, {"abc", 0xfb515711}};
  for (const auto& c : cases) {
    const std::string key = c.key;
    EXPECT_EQ(CalculateHash(reinterpret_cast<const std::uint8_t*>(key.data()), key.size()), c.hash)
        << c.key;
  }
  // Bytes are taken unsigned.
  const std::uint8_t high[] = {0xff};
  // 0xff is 158 above 'a' (97), and this hash is 158 above that of "a"; a signed byte would enter
  // as -1.
  EXPECT_EQ(CalculateHash(high, 1), 0x9e377ab8u);
}

TEST_F(FormatTest, KeysOfOneHashAreToldApartByTheirBytes) {
  // A birthday search over random 4-byte keys: two of one hash.
  std::mt19937 random(18);
  std::unordered_map<std::uint32_t, std::uint32_t> seen;
  std::string first, second;
  while (first.empty()) {
    const std::uint32_t candidate = random();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&candidate);
    const auto [at, added] = seen.emplace(CalculateHash(bytes, 4), candidate);
    // The generator may repeat a number, and the same key twice is no collision. emplace keeps the
    // earlier entry, so `at->second` is the older candidate.
    if (!added && at->second != candidate) {
      first.assign(reinterpret_cast<const char*>(&at->second), 4);
      second.assign(reinterpret_cast<const char*>(&candidate), 4);
    }
  }
  const auto hash = [](const std::string& k) {
    return CalculateHash(reinterpret_cast<const std::uint8_t*>(k.data()), k.size());
  };
  ASSERT_EQ(hash(first), hash(second));

  auto storage = Open("collide.kvdb");
  std::int64_t one = 0, two = 0, index = 0;
  ASSERT_EQ(storage->Add(B(first), B("one"), &one), 0);
  ASSERT_EQ(storage->Add(B(second), B("two"), &two), 0);
  EXPECT_NE(one, two);
  Bytes value;
  ASSERT_EQ(storage->GetByKey(B(second), &value, &index), 0);
  EXPECT_EQ(S(value), "two");
  EXPECT_EQ(index, two);
  // A statement that matched by hash alone would change both rows here and answer kUnexpected.
  ASSERT_EQ(storage->SetByKey(B(first), B("uno")), 0);
  ASSERT_EQ(storage->GetByKey(B(second), &value, &index), 0);
  EXPECT_EQ(S(value), "two");
  ASSERT_EQ(storage->DeleteByKey(B(second)), 0);
  EXPECT_EQ(storage->GetByKey(B(second), &value, &index), results::kNotFound);
  ASSERT_EQ(storage->GetByKey(B(first), &value, &index), 0);
  EXPECT_EQ(S(value), "uno");
  EXPECT_EQ(index, one);
}

}  // namespace
}  // namespace zun::data_storage

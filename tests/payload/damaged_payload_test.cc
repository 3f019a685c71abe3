// Every kind of damage to a payload ends as a failed open (kCorruption) with
// a message that says what was wrong, never as a crash or a giant
// allocation, and leaves the store empty.
#include <gtest/gtest.h>

#include "common/payload/update_store.h"
#include "tests/payload/payload_fixture.h"

namespace qb {
namespace {

using test::Append;
using test::Bytes;
using test::NewClassTag;
using test::PutDword;
using test::PutWord;

// The start of a stream: the root with `groups` groups, the first of them
// (349) announced with its class and holding `items` items.
Bytes StreamStart(uint16_t groups, uint16_t items) {
  Bytes s;
  PutWord(&s, 0);
  PutWord(&s, groups);
  Append(&s, NewClassTag("CUpdateDir"));
  PutWord(&s, 349);
  PutWord(&s, items);
  return s;
}

// A well-formed stream: root with one group (349) holding one item (id 1,
// bytes "abc").
Bytes GoodStream() {
  Bytes s = StreamStart(1, 1);
  Append(&s, NewClassTag("CUpdateElem"));
  PutWord(&s, 1);
  PutDword(&s, 3);
  test::PutText(&s, "abc");
  return s;
}

// Root with one group whose single child starts with the given bytes.
Bytes GroupWithChild(const Bytes& child) {
  Bytes s = StreamStart(1, 1);
  Append(&s, child);
  return s;
}

Bytes Concat(Bytes a, const Bytes& b) {
  Append(&a, b);
  return a;
}

struct Damage {
  const char* name;
  Bytes file;  // whole file, stub and trailer included
  const char* message_part;
};

TEST(DamagedPayloadTest, EachDamageIsReportedAsAnArchiveError) {
  const Bytes stub = test::StringBytes("STUB");
  Bytes good = GoodStream();
  Bytes truncated(good.begin(), good.end() - 6);  // cut inside the size

  Bytes count_too_large;
  PutWord(&count_too_large, 0);
  PutWord(&count_too_large, 0xFFFF);
  PutDword(&count_too_large, 0x10000000);

  Bytes item_too_large = NewClassTag("CUpdateElem");
  PutWord(&item_too_large, 1);
  PutDword(&item_too_large, 0xFFFFFFF0);
  test::PutText(&item_too_large, "abc");

  Bytes nested = NewClassTag("CUpdateDir");  // a group inside a group
  PutWord(&nested, 7);
  PutWord(&nested, 0);

  Bytes item_under_root;
  PutWord(&item_under_root, 0);
  PutWord(&item_under_root, 1);
  Append(&item_under_root, NewClassTag("CUpdateElem"));
  PutWord(&item_under_root, 1);
  PutDword(&item_under_root, 0);

  Bytes beyond = Concat(stub, good);
  PutDword(&beyond, 0x00100000);
  PutWord(&beyond, kPayloadMagic);

  const Damage cases[] = {
      {"truncated stream", test::WithTrailer(stub, truncated), "ends early"},
      {"count larger than the bytes left", test::WithTrailer(stub, count_too_large),
       "larger than the"},
      {"size larger than the bytes left", test::WithTrailer(stub, GroupWithChild(item_too_large)),
       "past end of stream"},
      {"unknown class name", test::WithTrailer(stub, GroupWithChild(NewClassTag("CUpdateXyz"))),
       "unknown class \"CUpdateXyz\""},
      {"schema other than 1",
       test::WithTrailer(stub, GroupWithChild(NewClassTag("CUpdateElem", 2))), "schema 2"},
      {"tag form that never occurs", test::WithTrailer(stub, GroupWithChild({0x01, 0x00})),
       "unexpected object tag 0x0001"},
      {"class tag of an object", test::WithTrailer(stub, GroupWithChild({0x02, 0x80})),
       "names no class"},
      {"tree nested deeper than root/group/item", test::WithTrailer(stub, GroupWithChild(nested)),
       "where CUpdateElem belongs"},
      {"item directly under the root", test::WithTrailer(stub, item_under_root),
       "where CUpdateDir belongs"},
      {"payloadBase beyond the file", beyond, "beyond the file"},
  };
  test::TempDir dir;
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir.File("book");
    test::WriteFileBytes(path, c.file);
    CUpdateStore store;
    Status opened = store.Open(path, true);
    EXPECT_TRUE(opened.IsCorruption()) << opened.message();
    EXPECT_NE(opened.message().find(c.message_part), std::string::npos) << opened.message();
    EXPECT_TRUE(store.Root().children.empty());
  }
  // The good stream itself loads, so the table damages only what it names.
  std::string path = dir.File("good");
  test::WriteFileBytes(path, test::WithTrailer(stub, good));
  CUpdateStore store;
  ASSERT_TRUE(store.Open(path, true).ok() && store.HasPayload());
  ASSERT_NE(store.Find(349, 1), nullptr);
  EXPECT_EQ(store.Find(349, 1)->size, 3u);
}

// Random damage anywhere in the stream: every open ends in a loaded tree or
// a damaged payload, never a crash or another kind of failure (run under
// the sanitizers to catch overreads).
TEST(DamagedPayloadTest, RandomDamageNeverEscapesAsAnythingElse) {
  const Bytes stub = test::StringBytes("STUB");
  Bytes stream = StreamStart(2, 3);
  Append(&stream, NewClassTag("CUpdateElem"));
  for (uint16_t id = 1; id <= 3; ++id) {
    if (id > 1) PutWord(&stream, 0x8003);
    PutWord(&stream, id);
    PutDword(&stream, 4);
    test::PutText(&stream, "data");
  }
  PutWord(&stream, 0x8001);
  PutWord(&stream, 350);
  PutWord(&stream, 1);
  PutWord(&stream, 0x8003);
  PutWord(&stream, 6);
  PutDword(&stream, 2);
  test::PutText(&stream, "T");
  stream.push_back(0);

  test::TempDir dir;
  std::string path = dir.File("book");
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  int loaded = 0;
  int refused = 0;
  for (int round = 0; round < 2000; ++round) {
    Bytes damaged = stream;
    int changes = 1 + static_cast<int>(next() % 4);
    for (int c = 0; c < changes; ++c)
      damaged[next() % damaged.size()] = static_cast<uint8_t>(next());
    if (round % 5 == 0) damaged.resize(next() % damaged.size());
    test::WriteFileBytes(path, test::WithTrailer(stub, damaged));
    CUpdateStore store;
    Status opened = store.Open(path, true);
    if (opened.ok()) {
      ++loaded;
    } else {
      EXPECT_TRUE(opened.IsCorruption()) << opened.message();
      ++refused;
    }
  }
  // Both outcomes occur, so the damage reaches data and structure alike.
  EXPECT_GT(loaded, 0);
  EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace qb

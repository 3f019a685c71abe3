/*
 * Checks that PayloadWriter, which streams groups and items straight onto the end of an open file,
 * writes byte for byte what CUpdateStore's Commit writes for the same tree. It also checks that
 * the writer refuses counts that do not match what it was promised. ExpectSameAsStore builds both
 * files after one stub, compares them and checks the payload against PayloadSizeBound. The writer
 * is driven in a fixed order: construct it with the group count, call BeginGroup with each group's
 * item count and WriteItem for each item, then Finish, whose status carries the first failure.
 */
#include "common/payload/payload_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/payload/payload_format.h"
#include "common/payload/update_store.h"
#include "tests/support/test_files.h"

namespace qb {
namespace {

using test::Bytes;

struct Item {
  uint16_t id;
  Bytes bytes;
};
struct Group {
  uint16_t type;
  std::vector<Item> items;
};

// The groups written once through the store, once through the writer, each
// after the same stub; the two files must be the same.
void ExpectSameAsStore(const std::vector<Group>& groups) {
  test::TempDir dir;
  Bytes stub = test::StringBytes("MZ a stub of some length");
  test::WriteFileBytes(dir.File("stored"), stub);
  test::WriteFileBytes(dir.File("streamed"), stub);
  // Totals feed PayloadSizeBound at the end.
  size_t itemCount = 0;
  uint64_t itemBytes = 0;
  for (const Group& group : groups) {
    itemCount += group.items.size();
    for (const Item& item : group.items) itemBytes += item.bytes.size();
  }
  // Only the 65535-item case reaches the else branch; every other case goes through the store's
  // own SetItem and Commit.
  if (itemCount < 1000) {
    CUpdateStore store;
    ASSERT_TRUE(store.Open(dir.File("stored"), false).ok());
    // The stub has no trailer, so it opens with no payload and Commit appends right after the
    // stub.
    EXPECT_FALSE(store.HasPayload());
    for (const Group& group : groups) {
      for (const Item& item : group.items) {
        store.SetItem(group.type, item.id, item.bytes.data(),
                      static_cast<uint32_t>(item.bytes.size()));
      }
    }
    EXPECT_TRUE(store.Commit().ok());
    store.Close();
  } else {
    // The store looks each new item up among those of its group; for many
    // items the tree is built directly and stored as Commit stores it.
    CUpdateDir root(0);
    for (const Group& group : groups) {
      auto dir = std::make_unique<CUpdateDir>(group.type);
      for (const Item& item : group.items) {
        dir->children.push_back(std::make_unique<CUpdateElem>(item.id));
        dir->children.back()->SetData(item.bytes.data(), static_cast<uint32_t>(item.bytes.size()));
      }
      root.children.push_back(std::move(dir));
    }
    // Seeking to the end before serializing puts the stream right after the stub, where Commit
    // places it; the trailer then records the stub length as the base and ends with kPayloadMagic.
    File file(dir.File("stored"), File::kModeReadWrite);
    file.Seek(0, File::kEnd);
    Archive ar(file, Archive::kStore);
    root.Serialize(ar);
    ar.WriteDword(static_cast<uint32_t>(stub.size()));
    ar.WriteWord(kPayloadMagic);
    ar.Close();
  }
  {
    File file(dir.File("streamed"), File::kModeReadWrite);
    // The writer is told the group count up front; its base equals the stub length because the
    // file holds only the stub.
    PayloadWriter writer(file, static_cast<uint32_t>(groups.size()));
    EXPECT_EQ(writer.PayloadBase(), stub.size());
    for (const Group& group : groups) {
      writer.BeginGroup(group.type, static_cast<uint32_t>(group.items.size()));
      for (const Item& item : group.items) {
        writer.WriteItem(item.id, item.bytes.data(), static_cast<uint32_t>(item.bytes.size()));
      }
    }
    // On success Finish writes the trailer; without it the streamed file would lack the 6 bytes
    // the stored one ends with.
    ASSERT_TRUE(writer.Finish().ok());
    file.Close();
  }
  Bytes stored = test::ReadFileBytes(dir.File("stored"));
  EXPECT_TRUE(stored == test::ReadFileBytes(dir.File("streamed")))
      << "the streamed payload differs from the stored one (" << stored.size() << " bytes)";
  // The compile checks a book against its limit with this bound.
  EXPECT_LE(stored.size() - stub.size(), PayloadSizeBound(itemBytes, itemCount));
}

TEST(PayloadWriterTest, WritesTheBytesTheStoreCommits) {
  struct Case {
    const char* name;
    std::vector<Group> groups;
  };
  Bytes large(70000);
  // Varied bytes, so a shifted or misplaced item changes the comparison.
  for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<uint8_t>(i * 7);
  Group many{kContentGroup, {}};
  // 65535 is the WORD escape value, so this group's count must be written as 0xFFFF followed by a
  // DWORD.
  for (uint32_t id = 1; id <= 65535; ++id) {
    many.items.push_back({static_cast<uint16_t>(id), Bytes{static_cast<uint8_t>(id)}});
  }
  const Case cases[] = {
      {"one group, one item", {{kContentGroup, {{1, test::StringBytes("x")}}}}},
      {"content and info",
       {{kContentGroup, {{1, test::StringBytes("first")}, {3, large}, {4, Bytes(4096, 9)}}},
        {kInfoGroup, {{2, test::StringBytes("list")}, {14, test::StringBytes("EBOOK")}}}}},
      {"a count past the WORD escape", {many, {kInfoGroup, {{14, test::StringBytes("EBOOK")}}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectSameAsStore(c.groups);
  }
}

TEST(PayloadWriterTest, CountsThatDoNotMatchAreRefused) {
  test::TempDir dir;
  test::WriteFileText(dir.File("book"), "stub");
  File file(dir.File("book"), File::kModeReadWrite);
  uint8_t byte = 1;
  {
    // Promises one group of one item, so the second WriteItem exceeds the group's count.
    PayloadWriter writer(file, 1);
    writer.BeginGroup(kContentGroup, 1);
    writer.WriteItem(1, &byte, 1);
    EXPECT_TRUE(writer.status().ok());
    writer.WriteItem(2, &byte, 1);
    EXPECT_EQ(writer.status().message(), "payload: item 2 beyond its group's count");
    // The first failure stays; nothing is written after it.
    writer.BeginGroup(kInfoGroup, 1);
    EXPECT_EQ(writer.Finish().message(), "payload: item 2 beyond its group's count");
  }
  struct Case {
    const char* name;
    std::function<void(PayloadWriter&)> misuse;
    const char* message;
  } cases[] = {
      {"finished early", [](PayloadWriter&) {},
       "payload: finished with groups or items still to come"},
      {"empty item", [&](PayloadWriter& w) { w.WriteItem(2, &byte, 0); },
       "payload: item 2 has no bytes"},
      {"group past the count", [](PayloadWriter& w) { w.BeginGroup(kInfoGroup, 1); },
       "payload: group 350 does not fit the counts"},
      {"empty group",
       [&](PayloadWriter& w) {
         w.WriteItem(2, &byte, 1);
         // The first group is full by now, so this second group is refused only for its count of
         // zero.
         w.BeginGroup(kInfoGroup, 0);
       },
       "payload: group 350 does not fit the counts"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case promises two groups, the first with two items, and writes one item; each misuse
    // then breaks that promise in its own way before Finish.
    PayloadWriter writer(file, 2);
    writer.BeginGroup(kContentGroup, 2);
    writer.WriteItem(1, &byte, 1);
    c.misuse(writer);
    // Taken after the misuse and before Finish, so any bytes Finish appends would show.
    uint64_t length = file.GetLength();
    EXPECT_EQ(writer.Finish().message(), c.message);
    EXPECT_EQ(file.GetLength(), length);  // no trailer after a failure
  }
}

}  // namespace
}  // namespace qb

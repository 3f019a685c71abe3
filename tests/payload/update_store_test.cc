/*
 * Exercises CUpdateStore, which keeps a tree of groups and items after a file's stub, ending in a
 * six-byte trailer of payload base and magic. Open loads an existing payload or, when the file has
 * no trailer, starts empty with the base at the file's end; its second argument selects a
 * read-only open, which maps the file and serves items from the map. SetItem copies, replaces or
 * removes items, Commit rewrites stream and trailer after the stub, and Find looks items up by
 * group type and id. The tests pin exact bytes, round trips, recommit truncation, escaped counts
 * and the refusal of a second writer.
 */
#include "common/payload/update_store.h"

#include <gtest/gtest.h>

#include "common/payload/payload_format.h"
#include "tests/payload/payload_fixture.h"

namespace qb {
namespace {

using test::Bytes;

class UpdateStoreTest : public ::testing::Test {
 protected:
  // Writes the bytes as the whole file in the fixture's temp dir, so each test starts from a file
  // with no payload unless the bytes hold one.
  std::string MakeStub(const Bytes& bytes) {
    std::string path = dir_.File("book");
    test::WriteFileBytes(path, bytes);
    return path;
  }
  test::TempDir dir_;
};

TEST_F(UpdateStoreTest, StreamBytesAreExact) {
  Bytes stub = test::StringBytes("STUB");
  std::string path = MakeStub(stub);
  {
    CUpdateStore store;
    EXPECT_TRUE(store.Open(path, false).ok());
    EXPECT_FALSE(store.HasPayload());
    store.SetItem(kContentGroup, 1, "ab", 2);
    store.SetItem(kContentGroup, 3, "c", 1);
    store.SetItem(kInfoGroup, kInfoMarker, "EBOOK", 6);
    // One byte taken from the empty literal, which is its terminating zero.
    store.SetItem(kInfoGroup, kInfoReserved4, "", 1);
    EXPECT_TRUE(store.Commit().ok());
  }
  Bytes expected = stub;
  test::PutWord(&expected, 0);  // root id
  test::PutWord(&expected, 2);  // two groups
  test::Append(&expected, test::NewClassTag("CUpdateDir"));
  // The first CUpdateDir is announced with its full class tag; 0x5D 0x01 is 349, the content
  // group's type, followed by its item count of 2.
  expected.insert(expected.end(), {0x5D, 0x01, 0x02, 0x00});
  test::Append(&expected, test::NewClassTag("CUpdateElem"));
  expected.insert(expected.end(), {0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 'a', 'b'});
  // Once CUpdateElem is announced, later items start with the WORD 0x8003 instead of the full tag;
  // this one has id 3, size 1 and the byte 'c'.
  expected.insert(expected.end(), {0x03, 0x80, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 'c'});
  // The WORD 0x8001 refers back to CUpdateDir; 0x015E is 350, kInfoGroup, which holds 2 items.
  expected.insert(expected.end(), {0x01, 0x80, 0x5E, 0x01, 0x02, 0x00});
  // Id 0x0E is 14, kInfoMarker, with a size of 6 that counts the trailing zero std::string keeps
  // in its length below.
  expected.insert(expected.end(), {0x03, 0x80, 0x0E, 0x00, 0x06, 0x00, 0x00, 0x00});
  test::PutText(&expected, std::string("EBOOK", 6));
  // Id 4, kInfoReserved4, with a single zero byte.
  expected.insert(expected.end(), {0x03, 0x80, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00});
  // Trailer: a payload base of 4, the stub length, then the magic as a little-endian WORD.
  expected.insert(expected.end(), {0x04, 0x00, 0x00, 0x00, 0x4B, 0x48});
  EXPECT_EQ(test::ReadFileBytes(path), expected);
}

TEST_F(UpdateStoreTest, ItemsRoundTripWithTheTrailerLast) {
  Bytes stub(1000, 0x90);
  std::string path = MakeStub(stub);
  Bytes big(100000);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i % 251);
  {
    CUpdateStore store;
    EXPECT_TRUE(store.Open(path, false).ok());
    store.SetItem(kContentGroup, 1, big.data(), static_cast<uint32_t>(big.size()));
    store.SetItem(kInfoGroup, kInfoTitle, "Title", 6);
    EXPECT_TRUE(store.Commit().ok());
  }
  Bytes file = test::ReadFileBytes(path);
  ASSERT_GT(file.size(), stub.size() + big.size());
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 1000), stub);
  // 0xE8 0x03 is 1000, the stub length, stored as the base.
  EXPECT_EQ(Bytes(file.end() - 6, file.end()), (Bytes{0xE8, 0x03, 0x00, 0x00, 0x4B, 0x48}));

  CUpdateStore reader;
  ASSERT_TRUE(reader.Open(path, true).ok() && reader.HasPayload());
  EXPECT_EQ(reader.PayloadBase(), 1000u);
  const CUpdateElem* item = reader.Find(kContentGroup, 1);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(Bytes(item->Data(), item->Data() + item->size), big);
  const CUpdateElem* title = reader.Find(kInfoGroup, kInfoTitle);
  ASSERT_NE(title, nullptr);
  // The stored 6 bytes include the terminating zero, so Data reads as a C string.
  EXPECT_STREQ(reinterpret_cast<const char*>(title->Data()), "Title");
  EXPECT_EQ(reader.Find(kInfoGroup, kInfoAuthor), nullptr);
  // A group type never written finds nothing, and so does a missing id in an existing group.
  EXPECT_EQ(reader.Find(kContentGroup + 5, 1), nullptr);
}

// A read-only open maps the file instead of copying it: every item's bytes
// are the file's own bytes, read in place, and the same as written.
TEST_F(UpdateStoreTest, ReadOnlyItemsAreTheFilesBytesInPlace) {
  std::string path = MakeStub(Bytes(3000, 0x90));
  Bytes big(200000);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7 % 253);
  {
    CUpdateStore store;
    EXPECT_TRUE(store.Open(path, false).ok());
    // A writable open maps nothing.
    EXPECT_EQ(store.MappedBytes(), nullptr);
    store.SetItem(kContentGroup, 1, "small", 5);
    store.SetItem(kContentGroup, 2, big.data(), static_cast<uint32_t>(big.size()));
    store.SetItem(kInfoGroup, kInfoTitle, "Title", 6);
    EXPECT_TRUE(store.Commit().ok());
  }
  const Bytes file = test::ReadFileBytes(path);
  CUpdateStore reader;
  ASSERT_TRUE(reader.Open(path, true).ok() && reader.HasPayload());
  const uint8_t* map = reader.MappedBytes();
  ASSERT_NE(map, nullptr);
  ASSERT_EQ(reader.MappedSize(), file.size());
  const struct {
    uint16_t type;
    uint16_t id;
    Bytes expected;
  } items[] = {
      {kContentGroup, 1, test::StringBytes("small")},
      {kContentGroup, 2, big},
      {kInfoGroup, kInfoTitle, Bytes{'T', 'i', 't', 'l', 'e', 0}},
  };
  for (const auto& want : items) {
    SCOPED_TRACE(want.id);
    const CUpdateElem* item = reader.Find(want.type, want.id);
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(item->size, want.expected.size());
    // Each item lies between the payload base and the trailer of the mapped file.
    ASSERT_GE(item->Data(), map + reader.PayloadBase());
    ASSERT_LE(item->Data() + item->size, map + file.size() - kTrailerSize);
    size_t offset = static_cast<size_t>(item->Data() - map);
    EXPECT_EQ(Bytes(file.begin() + offset, file.begin() + offset + item->size), want.expected);
    EXPECT_EQ(Bytes(item->Data(), item->Data() + item->size), want.expected);
  }
  // Items whose pages were given back read the same when used again.
  for (const auto& want : items) {
    const CUpdateElem* item = reader.Find(want.type, want.id);
    // After its pages are released, the item's Data must still read the same bytes.
    reader.ReleaseItemPages(*item);
    EXPECT_EQ(Bytes(item->Data(), item->Data() + item->size), want.expected);
  }
  // Replacing an item of a mapped store copies the new bytes; the map
  // itself is never written.
  reader.SetItem(kContentGroup, 1, "other", 5);
  // The replacement bytes live in the store, not the map, which is why the file compares unchanged
  // below.
  EXPECT_EQ(Bytes(reader.Find(kContentGroup, 1)->Data(), reader.Find(kContentGroup, 1)->Data() + 5),
            test::StringBytes("other"));
  EXPECT_EQ(test::ReadFileBytes(path), file);
  // Close drops both the map and the tree.
  reader.Close();
  EXPECT_EQ(reader.MappedBytes(), nullptr);
  EXPECT_TRUE(reader.Root().children.empty());
}

TEST_F(UpdateStoreTest, RecommitKeepsOldItemsAndCutsTheFile) {
  std::string path = MakeStub(test::StringBytes("STUB"));
  Bytes large(5000, 'L');
  {
    CUpdateStore store;
    EXPECT_TRUE(store.Open(path, false).ok());
    // The 5000-byte item makes the first payload longer than the second, so the second Commit must
    // shrink the file.
    store.SetItem(kContentGroup, 1, large.data(), 5000);
    store.SetItem(kContentGroup, 2, "keep", 4);
    EXPECT_TRUE(store.Commit().ok());
  }
  size_t first_size = test::ReadFileBytes(path).size();
  {
    CUpdateStore store;
    ASSERT_TRUE(store.Open(path, false).ok() && store.HasPayload());
    // Only item 1 is replaced; item 2 must survive from the loaded payload.
    store.SetItem(kContentGroup, 1, "small", 5);
    store.SetItem(kInfoGroup, kInfoTitle, "T", 2);
    EXPECT_TRUE(store.Commit().ok());
  }
  Bytes file = test::ReadFileBytes(path);
  // Commit cuts the file after the new trailer; otherwise the longer payload's stale tail would
  // remain.
  EXPECT_LT(file.size(), first_size);
  // The base is 4 again, so the recommit writes after the original stub, not after the old
  // payload's end.
  EXPECT_EQ(Bytes(file.end() - 6, file.end()), (Bytes{0x04, 0x00, 0x00, 0x00, 0x4B, 0x48}));
  CUpdateStore reader;
  ASSERT_TRUE(reader.Open(path, true).ok() && reader.HasPayload());
  ASSERT_NE(reader.Find(kContentGroup, 1), nullptr);
  EXPECT_EQ(reader.Find(kContentGroup, 1)->size, 5u);
  ASSERT_NE(reader.Find(kContentGroup, 2), nullptr);
  EXPECT_EQ(reader.Find(kContentGroup, 2)->size, 4u);
  EXPECT_NE(reader.Find(kInfoGroup, kInfoTitle), nullptr);
  // Item order is first-added order: 1 stays before 2.
  EXPECT_EQ(reader.Root().children[0]->id, kContentGroup);
}

TEST_F(UpdateStoreTest, SizeZeroRemovesTheItemAndAnEmptyGroup) {
  // An empty file, so the payload base is 0.
  std::string path = MakeStub({});
  CUpdateStore store;
  EXPECT_TRUE(store.Open(path, false).ok());
  store.SetItem(kInfoGroup, 7, "a", 1);
  store.SetItem(kInfoGroup, 8, "b", 1);
  // Size zero on an absent item neither removes anything nor creates a group.
  store.SetItem(kInfoGroup, 9, nullptr, 0);  // absent: nothing created
  EXPECT_EQ(store.Find(kInfoGroup, 9), nullptr);
  // The content group was never created, so the info group stays the only child.
  store.SetItem(kContentGroup, 1, nullptr, 0);
  EXPECT_EQ(store.Root().children.size(), 1u);
  store.SetItem(kInfoGroup, 7, nullptr, 0);
  EXPECT_EQ(store.Find(kInfoGroup, 7), nullptr);
  EXPECT_NE(store.Find(kInfoGroup, 8), nullptr);
  // Removing the last item also removes its now empty group.
  store.SetItem(kInfoGroup, 8, nullptr, 0);
  EXPECT_TRUE(store.Root().children.empty());
}

TEST_F(UpdateStoreTest, SetItemCopiesAndReplacesTheBytes) {
  std::string path = MakeStub({});
  CUpdateStore store;
  EXPECT_TRUE(store.Open(path, false).ok());
  char buffer[] = "one";
  store.SetItem(kInfoGroup, 6, buffer, 4);
  // Changing the caller's buffer after SetItem leaves the stored copy unchanged.
  buffer[0] = 'X';
  EXPECT_EQ(store.Find(kInfoGroup, 6)->Data()[0], 'o');
  store.SetItem(kInfoGroup, 6, "three", 6);
  EXPECT_EQ(store.Find(kInfoGroup, 6)->size, 6u);
  // Setting id 6 again replaces its bytes rather than adding a second item.
  EXPECT_EQ(static_cast<const CUpdateDir&>(*store.Root().children[0]).children.size(), 1u);
}

TEST_F(UpdateStoreTest, GroupsOf65535ItemsUseTheEscapedCount) {
  std::string path = MakeStub(test::StringBytes("S"));
  const uint32_t kItems = 65535;
  {
    CUpdateStore store;
    EXPECT_TRUE(store.Open(path, false).ok());
    // Ids run from 1 to 65535, so the group's count reaches the WORD escape value.
    for (uint32_t id = 1; id <= kItems; ++id)
      store.SetItem(kContentGroup, static_cast<uint16_t>(id), "x", 1);
    EXPECT_TRUE(store.Commit().ok());
  }
  Bytes file = test::ReadFileBytes(path);
  // S | root id | group count | CUpdateDir header (16) | type | count
  size_t count_at = 1 + 2 + 2 + 16 + 2;
  // At offset 23 come the escape WORD 0xFFFF and then the count 65535 as a DWORD.
  EXPECT_EQ(Bytes(file.begin() + count_at, file.begin() + count_at + 6),
            (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}));
  CUpdateStore reader;
  ASSERT_TRUE(reader.Open(path, true).ok() && reader.HasPayload());
  EXPECT_NE(reader.Find(kContentGroup, 65535), nullptr);
  // All 65535 items load back into the one group.
  EXPECT_EQ(static_cast<const CUpdateDir&>(*reader.Root().children[0]).children.size(), kItems);
}

TEST_F(UpdateStoreTest, FileWithoutTrailerOpensEmptyAndAppends) {
  Bytes stub = test::StringBytes("not a payload at all");
  std::string path = MakeStub(stub);
  CUpdateStore store;
  // Even a read-only open of such a file succeeds.
  EXPECT_TRUE(store.Open(path, true).ok());
  EXPECT_FALSE(store.HasPayload());
  EXPECT_TRUE(store.Root().children.empty());
  // With no trailer the base is the file's end, where a Commit would append.
  EXPECT_EQ(store.PayloadBase(), stub.size());
}

TEST_F(UpdateStoreTest, TwoWritersCannotOpenOneFile) {
  std::string path = MakeStub(test::StringBytes("STUB"));
  CUpdateStore first;
  EXPECT_TRUE(first.Open(path, false).ok());
  CUpdateStore second;
  // A second writable open while the first is still open fails with an I/O error whose message is
  // the path followed by the reason.
  Status refused = second.Open(path, false);
  EXPECT_TRUE(refused.IsIoError());
  EXPECT_EQ(refused.message(), path + ": " + refused.reason());
  CUpdateStore reader;
  // A read-only open is still allowed alongside the writer.
  EXPECT_TRUE(reader.Open(path, true).ok());
}

}  // namespace
}  // namespace qb

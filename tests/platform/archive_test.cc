/*
 * Round-trips values through an Archive over a real temporary file and checks the exact bytes it
 * writes: little-endian integers, length prefixes for strings and counts, and tags that number
 * classes and objects. StoreBytes and LoadBytes each open a File, wrap it in an Archive for one
 * direction and hand that archive to a lambda. Each test stores first and then loads the stored
 * bytes back. Malformed input is reported through a sticky status rather than by throwing, so the
 * tests check that status after reads return zero, empty or null.
 */
#include "common/platform/archive.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "tests/support/test_files.h"

namespace qb {
namespace {

using test::Bytes;

// Stores with fn and returns the bytes written.
Bytes StoreBytes(const test::TempDir& dir, const std::function<void(Archive&)>& fn) {
  // The inner block ends the Archive and the File before the bytes are read back, and Close runs
  // first so that what the archive holds has reached the file.
  std::string path = dir.File("store.bin");
  {
    File file(path, File::kModeWrite | File::kModeCreate);
    Archive ar(file, Archive::kStore);
    fn(ar);
    ar.Close();
  }
  return test::ReadFileBytes(path);
}

// Loads bytes with fn.
void LoadBytes(const test::TempDir& dir, const Bytes& bytes,
               const std::function<void(Archive&)>& fn) {
  std::string path = dir.File("load.bin");
  test::WriteFileBytes(path, bytes);
  File file(path, File::kModeRead);
  Archive ar(file, Archive::kLoad);
  fn(ar);
}

TEST(ArchiveTest, IntegersAreLittleEndian) {
  test::TempDir dir;
  Bytes bytes = StoreBytes(dir, [](Archive& ar) {
    ar.WriteByte(0xAB);
    ar.WriteWord(0x1234);
    ar.WriteDword(0xDEADBEEF);
  });
  // Each value is stored low byte first: 0x1234 becomes 34 12 and 0xDEADBEEF becomes EF BE AD DE,
  // seven bytes in all.
  EXPECT_EQ(bytes, (Bytes{0xAB, 0x34, 0x12, 0xEF, 0xBE, 0xAD, 0xDE}));
  LoadBytes(dir, bytes, [](Archive& ar) {
    EXPECT_EQ(ar.ReadByte(), 0xAB);
    EXPECT_EQ(ar.ReadWord(), 0x1234);
    EXPECT_EQ(ar.ReadDword(), 0xDEADBEEFu);
    EXPECT_EQ(ar.BytesLeft(), 0u);
  });
}

struct PrefixCase {
  size_t length;
  Bytes prefix;
};

TEST(ArchiveTest, StringPrefixesFollowTheFrameworkFormat) {
  // Lengths below 255 take one byte. From 255 up to 0xFFFD they take 0xFF and a word, so 300 is FF
  // then 2C 01. From 0xFFFE on, the word is 0xFFFF and a dword follows, so 70000 (0x00011170)
  // gives 70 11 01 00.
  const PrefixCase cases[] = {
      {0, {0x00}},
      {254, {0xFE}},
      {255, {0xFF, 0xFF, 0x00}},
      {300, {0xFF, 0x2C, 0x01}},
      {0xFFFD, {0xFF, 0xFD, 0xFF}},
      {0xFFFE, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
      {70000, {0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}},
  };
  test::TempDir dir;
  for (const PrefixCase& c : cases) {
    SCOPED_TRACE(c.length);
    std::string text(c.length, 'x');
    Bytes bytes = StoreBytes(dir, [&](Archive& ar) { ar.WriteString(text); });
    // Each character is stored as one byte after the prefix, so the cases differ only in the
    // prefix.
    ASSERT_EQ(bytes.size(), c.prefix.size() + c.length);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + c.prefix.size()), c.prefix);
    LoadBytes(dir, bytes, [&](Archive& ar) { EXPECT_EQ(ar.ReadString(), text); });
  }
}

// Unlike a string length, a count of 0xFFFE still uses the word form. Only 0xFFFF and above take
// the escape FF FF plus a dword, so 0xFFFF itself costs six bytes.
TEST(ArchiveTest, CountsEscapeAt0xFFFF) {
  test::TempDir dir;
  Bytes bytes = StoreBytes(dir, [](Archive& ar) {
    ar.WriteCount(0xFFFE);
    ar.WriteCount(0xFFFF);
    ar.WriteCount(70000);
  });
  EXPECT_EQ(bytes, (Bytes{0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x70, 0x11,
                          0x01, 0x00}));
  LoadBytes(dir, bytes, [](Archive& ar) {
    EXPECT_EQ(ar.ReadCount(), 0xFFFEu);
    EXPECT_EQ(ar.ReadCount(), 0xFFFFu);
    EXPECT_EQ(ar.ReadCount(), 70000u);
  });
}

// The single byte before the block and the word after it check two things: that a large block is
// copied intact from an odd starting offset, and that the position after it is right.
TEST(ArchiveTest, LargeReadsAndWritesCrossTheBuffer) {
  test::TempDir dir;
  Bytes big(10000);
  // Multiplying by 7 and truncating to a byte makes the contents vary, so a misplaced or repeated
  // chunk would not compare equal.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7);
  Bytes bytes = StoreBytes(dir, [&](Archive& ar) {
    ar.WriteByte(1);
    ar.Write(big.data(), big.size());
    ar.WriteWord(0xBEEF);
  });
  ASSERT_EQ(bytes.size(), big.size() + 3);
  LoadBytes(dir, bytes, [&](Archive& ar) {
    EXPECT_EQ(ar.ReadByte(), 1);
    Bytes back(big.size());
    ar.Read(back.data(), back.size());
    EXPECT_EQ(back, big);
    EXPECT_EQ(ar.ReadWord(), 0xBEEF);
  });
}

// A minimal serialisable class for the tag tests.
class Sample : public Serializable {
 public:
  // kClass is what GetClass reports when storing, and what the registry must know in order to make
  // a Sample when loading.
  static const ClassInfo kClass;
  const ClassInfo& GetClass() const override { return kClass; }
  // One method serves both directions by branching on IsStoring, so the word written and the word
  // read sit in the same place.
  void Serialize(Archive& ar) override {
    if (ar.IsStoring()) {
      ar.WriteWord(value);
    } else {
      value = ar.ReadWord();
    }
  }
  uint16_t value = 0;
};
// The name and schema 1 given here are what the expected class header spells out. The factory
// makes the object that ReadObject fills.
const ClassInfo Sample::kClass{"Sample", 1, [] { return std::make_unique<Sample>(); }};

TEST(ArchiveTest, ObjectTagsNumberClassesAndObjectsFromOne) {
  // Registering lets ReadObject find the class by its stored name. Every test that loads objects
  // repeats this registration.
  ClassRegistry::Instance().Register(&Sample::kClass);
  test::TempDir dir;
  Bytes bytes = StoreBytes(dir, [](Archive& ar) {
    for (uint16_t v : {7, 8, 9}) {
      Sample s;
      s.value = v;
      ar.WriteObject(s);
    }
  });
  // The first object brings the class header: FF FF, the schema word 1, the name length 6 and the
  // name, then its value 7. The next two objects refer back with tag 0x8001 (bytes 01 80), naming
  // class 1, because the class is numbered 1 and the first object 2.
  Bytes expected{0xFF, 0xFF, 0x01, 0x00, 0x06, 0x00};
  test::PutText(&expected, "Sample");
  expected.insert(expected.end(), {0x07, 0x00, 0x01, 0x80, 0x08, 0x00, 0x01, 0x80, 0x09, 0x00});
  EXPECT_EQ(bytes, expected);
  LoadBytes(dir, bytes, [](Archive& ar) {
    for (uint16_t v : {7, 8, 9}) {
      // Passing a required class makes ReadObject refuse an object of any other class, as
      // RequiredClassIsEnforced shows.
      auto object = ar.ReadObject(&Sample::kClass);
      EXPECT_EQ(static_cast<Sample*>(object.get())->value, v);
    }
  });
}

enum class ReadWhat { kWord, kString, kObjects };

// Describes one malformed input: which read to try, the bytes to load, and text the corruption
// message must contain.
struct DamageCase {
  const char* name;
  ReadWhat what;
  Bytes bytes;
  const char* message_part;
};

TEST(ArchiveTest, MalformedInputFailsTheArchive) {
  ClassRegistry::Instance().Register(&Sample::kClass);
  Bytes sample_header{0xFF, 0xFF, 0x01, 0x00, 0x06, 0x00};
  test::PutText(&sample_header, "Sample");
  auto with = [&](Bytes head, Bytes tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  // Each case breaks one rule. A read runs past the data, a string carries the 0xFFFE wide marker,
  // a class name is unregistered or has another schema, or a tag is not a class header, or names
  // an object where a class must be.
  const DamageCase cases[] = {
      {"truncated word", ReadWhat::kWord, {0x01}, "ends early"},
      {"string past end", ReadWhat::kString, {0x05, 'a', 'b'}, "past the end"},
      {"long string past end", ReadWhat::kString, {0xFF, 0x2C, 0x01, 'a'}, "past the end"},
      {"wide string marker", ReadWhat::kString, {0xFF, 0xFE, 0xFF, 0x01, 'a', 0}, "wide string"},
      {"unknown class", ReadWhat::kObjects,
       with({0xFF, 0xFF, 0x01, 0x00, 0x04, 0x00}, test::StringBytes("Nope")), "unknown class"},
      {"schema 2", ReadWhat::kObjects,
       with({0xFF, 0xFF, 0x02, 0x00, 0x06, 0x00}, test::StringBytes("Sample")), "schema 2"},
      {"class name past end",
       ReadWhat::kObjects,
       {0xFF, 0xFF, 0x01, 0x00, 0x40, 0x00, 'S'},
       "past the end"},
      {"object back-reference", ReadWhat::kObjects, {0x01, 0x00}, "unexpected object tag"},
      {"null object", ReadWhat::kObjects, {0x00, 0x00}, "unexpected object tag"},
      {"big object tag",
       ReadWhat::kObjects,
       {0xFF, 0x7F, 0x01, 0x00, 0x00, 0x00},
       "unexpected object tag"},
      {"class tag naming an object", ReadWhat::kObjects,
       with(sample_header, {0x07, 0x00, 0x02, 0x80}), "names no class"},
  };
  test::TempDir dir;
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.name);
    LoadBytes(dir, c.bytes, [&](Archive& ar) {
      switch (c.what) {
        case ReadWhat::kWord:
          EXPECT_EQ(ar.ReadWord(), 0);
          break;
        case ReadWhat::kString:
          EXPECT_EQ(ar.ReadString(), "");
          break;
        case ReadWhat::kObjects:
          // A failure makes ReadObject return null, so reading until null stops at the first error
          // however many good objects come before it.
          while (ar.ReadObject() != nullptr) {
          }
      }
      // Every failed read above must leave the archive not ok, with a corruption status whose
      // message names the fault.
      ASSERT_FALSE(ar.ok());
      EXPECT_TRUE(ar.status().IsCorruption());
      const std::string& message = ar.status().message();
      EXPECT_NE(message.find(c.message_part), std::string::npos) << message;
    });
  }
}

TEST(ArchiveTest, RequiredClassIsEnforced) {
  ClassRegistry::Instance().Register(&Sample::kClass);
  // other is never registered and shares only the factory with Sample, so the stored Sample does
  // not match it.
  static const ClassInfo other{"Other", 1, [] { return std::make_unique<Sample>(); }};
  test::TempDir dir;
  Bytes bytes = StoreBytes(dir, [](Archive& ar) {
    Sample s;
    ar.WriteObject(s);
  });
  LoadBytes(dir, bytes, [](Archive& ar) {
    // A class mismatch yields null and a message naming the class that was required.
    EXPECT_EQ(ar.ReadObject(&other), nullptr);
    EXPECT_NE(ar.status().message().find("where Other belongs"), std::string::npos)
        << ar.status().message();
  });
}

TEST(ArchiveTest, LoadLimitHidesTheBytesBeyondIt) {
  test::TempDir dir;
  std::string path = dir.File("limited.bin");
  test::WriteFileBytes(path, {1, 2, 3, 4, 5, 6});
  File file(path, File::kModeRead);
  // The last argument limits loading to the first four of the file's six bytes.
  Archive ar(file, Archive::kLoad, Archive::kDefaultBufferSize, 4);
  EXPECT_EQ(ar.BytesLeft(), 4u);
  EXPECT_EQ(ar.ReadDword(), 0x04030201u);
  // The fifth byte lies beyond the limit, so this read returns 0 and fails the archive even though
  // the file still holds two more bytes.
  EXPECT_EQ(ar.ReadByte(), 0);
  EXPECT_NE(ar.status().message().find("ends early"), std::string::npos) << ar.status().message();
  // The first failure sticks: what follows reads nothing more.
  EXPECT_EQ(ar.ReadDword(), 0u);
  // The message still describes the failed ReadByte at offset 4, which asked for 1 more byte, not
  // the later ReadDword.
  EXPECT_NE(ar.status().message().find("ends early at offset 4 (1 more"), std::string::npos)
      << ar.status().message();
}

}  // namespace
}  // namespace qb

// Builds e-book payloads for the viewer's tests: files with their page-list
// flags, the settings record, texts and replacement pairs, written into a
// store or appended to a copy of a stub the way the compiler does it.
#pragma once

#include <glib.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/payload/checksum.h"
#include "common/payload/ebook_settings.h"
#include "common/payload/packed_block.h"
#include "common/payload/page_list.h"
#include "common/payload/payload_format.h"
#include "common/payload/update_store.h"
#include "tests/support/scoped_env.h"
#include "tests/support/test_files.h"

namespace qb::test {

class BookBuilder {
 public:
  struct File {
    std::string name;
    Bytes content;
    uint32_t inSequence = 1;
    uint32_t searchable = 1;
    uint16_t id = 0;
    int compression = kCompressionNormal;
  };

  // Adds a file under the next content id; returns that id.
  uint16_t Add(const std::string& name, const std::string& content, bool inSequence = true,
               int compression = kCompressionNormal) {
    File file;
    file.name = name;
    file.content = StringBytes(content);
    file.inSequence = inSequence ? 1 : 0;
    file.id = static_cast<uint16_t>(files.size() + 1);
    file.compression = compression;
    files.push_back(file);
    return file.id;
  }

  Bytes PageList() const {
    Bytes list;
    for (const File& file : files) {
      PageListRecord record;
      record.name = file.name;
      record.entryId = file.id;
      record.inSequence = file.inSequence;
      record.searchable = file.searchable;
      AppendPageRecord(record, &list);
    }
    return list;
  }

  static Bytes Text(const std::string& text) {
    Bytes bytes = StringBytes(text);
    bytes.push_back(0);
    return bytes;
  }

  void WriteTo(CUpdateStore* store) const {
    for (const File& file : files) {
      Bytes block;
      if (!Pack(file.content.data(), file.content.size(), file.compression, &block)) std::abort();
      store->SetItem(kContentGroup, file.id, block.data(), static_cast<uint32_t>(block.size()));
    }
    if (writePageList) Set(store, kInfoPageList, PageList());
    auto record = settings.Encode();
    Set(store, kInfoSettings, Bytes(record.begin(), record.end()));
    Set(store, kInfoTitle, Text(title));
    Set(store, kInfoAuthor, Text(author));
    if (!replacements.empty()) {
      Bytes pairs;
      for (const auto& [find, replace] : replacements) {
        Bytes f = Text(find), r = Text(replace);
        pairs.insert(pairs.end(), f.begin(), f.end());
        pairs.insert(pairs.end(), r.begin(), r.end());
      }
      Set(store, kInfoReplacements, pairs);
    }
    for (const auto& [id, bytes] : rawInfo) Set(store, id, bytes);
  }

  // Copies stub to path, takes its checksum as stubCrc (unless keepCrc),
  // and appends the payload.
  void BuildEBook(const std::string& stub, const std::string& path, bool keepCrc = false) {
    std::filesystem::copy_file(stub, path, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    if (!keepCrc) settings.stubCrc = ComputeFileChecksum(path);
    CUpdateStore store;
    if (!store.Open(path, false).ok()) std::abort();
    WriteTo(&store);
    if (!store.Commit().ok()) std::abort();
  }

  std::vector<File> files;
  EBookSettings settings;
  std::string title = "Test Book";
  std::string author = "A. Writer";
  std::vector<std::pair<std::string, std::string>> replacements;
  // Info items written as given (after the others), e.g. a damaged page list.
  std::map<uint16_t, Bytes> rawInfo;
  bool writePageList = true;

 private:
  static void Set(CUpdateStore* store, uint16_t id, const Bytes& bytes) {
    store->SetItem(kInfoGroup, id, bytes.data(), static_cast<uint32_t>(bytes.size()));
  }
};

// GLib reads $TMPDIR once per process, when first asked, and WebKit writes
// its temporary files (the page view's compiled content rules) there. It is
// read here, before any sandbox sets $TMPDIR to a folder that goes with its
// test, so that it names a folder for the whole test program.
inline const char* const kProcessTmpDir = g_get_tmp_dir();

// A fresh temporary directory that is also $TMPDIR and $XDG_CONFIG_HOME for
// the test: everything the viewer writes lands in it.
class ViewerSandbox {
 public:
  ViewerSandbox()
      : tmp_(dir_.File("tmp")),
        config_(dir_.File("config")),
        tmpEnv_("TMPDIR", Make(tmp_)),
        configEnv_("XDG_CONFIG_HOME", Make(config_)) {}

  const std::string& Tmp() const { return tmp_; }
  const std::string& Config() const { return config_; }
  std::string File(const std::string& name) const { return dir_.File(name); }

  // A desktop with a word processor under File("data"): its desktop file
  // and the index of types that update-desktop-database keeps beside it.
  // The test points XDG_DATA_HOME there itself.
  void InstallWordProcessor() const {
    WriteFileText(File("data/applications/writer.desktop"),
                  "[Desktop Entry]\nType=Application\nName=Writer\nExec=true %U\n"
                  "MimeType=application/msword;\n");
    WriteFileText(File("data/applications/mimeinfo.cache"),
                  "[MIME Cache]\napplication/msword=writer.desktop;\n");
  }

  // Names in $TMPDIR.
  std::vector<std::string> TmpEntries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(tmp_)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

 private:
  static std::string Make(const std::string& path) {
    std::filesystem::create_directories(path);
    return path;
  }

  TempDir dir_;
  std::string tmp_;
  std::string config_;
  ScopedEnv tmpEnv_;
  ScopedEnv configEnv_;
};

}  // namespace qb::test

#include "compiler/engine/ebook_project.h"

#include <sys/stat.h>

#include "common/platform/file.h"
#include "common/platform/prompt.h"
#include "common/platform/replacing_file.h"

namespace qb {

const char* const kDefaultPageNames[4] = {"index.htm", "index.html", "default.htm", "default.html"};
const char* const kHelpPageNames[6] = {"troubleshooting.html",
                                       "troubleshooting.htm",
                                       "support.htm",
                                       "support.html",
                                       "faq.html",
                                       "faq.htm"};

namespace {

// Where each saved field lies in the project file: S<number> or D<number>.
// Numbers without a field are reserved.
struct StringField {
  int number;
  std::string EBookProject::*field;
};
struct DwordField {
  int number;
  int EBookProject::*field;
};

constexpr StringField kStringFields[] = {
    {4, &EBookProject::title},       {5, &EBookProject::author},
    {6, &EBookProject::copyright},   {7, &EBookProject::url},
    {8, &EBookProject::email},       {9, &EBookProject::aboutText},
    {11, &EBookProject::splashPath}, {12, &EBookProject::iconPath},
    {13, &EBookProject::ebookPath},  {14, &EBookProject::sourceFolder},
};

constexpr DwordField kDwordFields[] = {
    {1, &EBookProject::showAboutOnStart}, {2, &EBookProject::windowWidth},
    {3, &EBookProject::windowHeight},     {4, &EBookProject::startMaximized},
    {5, &EBookProject::startFullScreen},  {6, &EBookProject::alwaysOnTop},
    {7, &EBookProject::removeToolbar},    {12, &EBookProject::btnHome},
    {13, &EBookProject::btnPrevNext},     {14, &EBookProject::btnBackForward},
    {15, &EBookProject::btnStop},         {16, &EBookProject::btnCopy},
    {17, &EBookProject::btnSearch},       {18, &EBookProject::btnFullScreen},
    {19, &EBookProject::btnFontSize},     {20, &EBookProject::btnPrint},
    {21, &EBookProject::btnAbout},        {22, &EBookProject::btnExit},
    {24, &EBookProject::useSplash},       {25, &EBookProject::useIcon},
    {28, &EBookProject::compression},     {29, &EBookProject::integrateHelp},
    {30, &EBookProject::startOnLastPage}, {31, &EBookProject::extractFromMemory},
    {33, &EBookProject::removeMenu},
};

template <typename Field, size_t N>
const Field* FieldNumbered(const Field (&fields)[N], int number) {
  for (const Field& f : fields) {
    if (f.number == number) return &f;
  }
  return nullptr;
}

// The last DWORD a file of this version holds, or 0 for a version we do not
// read.
int LastDwordOf(uint32_t version) {
  switch (version) {
    case kProjectVersion:
      return 33;
    case kProjectVersionNoMenu:
      return 32;
    case kProjectVersionOld:
      return 30;
    default:
      return 0;
  }
}

// The fewest bytes one stored CPieceElem takes: its two-byte tag, an empty
// name's length byte and four DWORDs.
constexpr uint64_t kMinPieceBytes = 2 + 1 + 4 * 4;

// The message of a failed load or save: what failed, then why.
Status Failure(const char* prefix, const std::string& why) {
  return Status::Error(std::string(prefix) + "\n" + why);
}

}  // namespace

bool ShowIfFailed(const Status& status) {
  if (!status.ok() && !status.message().empty()) ShowMessage(status.message(), PromptIcon::kError);
  return status.ok();
}

EBookProject::EBookProject() { RegisterProjectClasses(); }

void EBookProject::Reset() {
  files.clear();
  helpFiles.clear();
  static_cast<ProjectDefaults&>(*this) = ProjectDefaults();
}

void EBookProject::WriteTo(Archive& ar) {
  if (files.size() > UINT32_MAX) return ar.Fail(Status::Error("project: too many files"));
  ar.WriteDword(kProjectVersion);
  ar.WriteDword(static_cast<uint32_t>(files.size()));
  for (auto& piece : files) ar.WriteObject(*piece);
  for (int s = 1; s <= kProjectStringCount; ++s) {
    const StringField* f = FieldNumbered(kStringFields, s);
    ar.WriteString(f != nullptr ? this->*(f->field) : std::string());
  }
  for (int d = 1; d <= kProjectDwordCount; ++d) {
    const DwordField* f = FieldNumbered(kDwordFields, d);
    ar.WriteDword(f != nullptr ? static_cast<uint32_t>(this->*(f->field)) : 0u);
  }
}

void EBookProject::ReadFrom(Archive& ar, int last_dword) {
  uint32_t count = ar.ReadDword();
  // Check the count against what the file can hold before reading any
  // entry: every entry and the fixed tail take at least a few bytes each.
  uint64_t tail_bytes = kProjectStringCount + 4 * static_cast<uint64_t>(last_dword);
  if (ar.ok() && uint64_t{count} * kMinPieceBytes + tail_bytes > ar.BytesLeft()) {
    ar.Fail(Status::Corruption("project: " + std::to_string(count) + " files cannot fit in the " +
                               std::to_string(ar.BytesLeft()) + " bytes left"));
  }
  if (!ar.ok()) return;
  for (uint32_t i = 0; i < count; ++i) {
    std::unique_ptr<Serializable> object = ar.ReadObject(&CPieceElem::kClass);
    if (object == nullptr) return;
    files.emplace_back(static_cast<CPieceElem*>(object.release()));
  }
  for (int s = 1; s <= kProjectStringCount; ++s) {
    std::string text = ar.ReadString();
    if (const StringField* f = FieldNumbered(kStringFields, s)) this->*(f->field) = std::move(text);
  }
  for (int d = 1; d <= last_dword; ++d) {
    uint32_t value = ar.ReadDword();
    if (const DwordField* f = FieldNumbered(kDwordFields, d)) {
      this->*(f->field) = static_cast<int>(value);
    }
  }
}

Status EBookProject::Save() {
  if (!sourceValid) return Status();
  try {
    ReplacingFile replacing(lastProjectFile);
    File file(replacing.TempPath(), File::kModeWrite);
    Archive ar(file, Archive::kStore);
    WriteTo(ar);
    ar.Close();
    // The temporary file goes with replacing; the old project stays.
    if (!ar.ok()) return Failure(kCannotSaveProjectMessage, ar.status().message());
    file.Close();
    replacing.Replace(ModeOfFile(replacing.Target(), ModeForNewFile(0666)));
  } catch (const FileException& e) {
    return Failure(kCannotSaveProjectMessage, e.description());
  }
  lastProjectFile = projectPath;
  return Status();
}

Status EBookProject::Load() {
  File file;
  try {
    file.Open(projectPath, File::kModeRead);
  } catch (const FileException& e) {
    return Failure(kCannotOpenProjectMessage, e.description());
  }
  // A loaded project keeps the caller's sourceValid; a failed load leaves a
  // reset project, which saves nothing.
  int kept_source_valid = sourceValid;
  Reset();
  Status status;
  try {
    Archive ar(file, Archive::kLoad);
    int last_dword = LastDwordOf(ar.ReadDword());
    if (ar.ok() && last_dword == 0) return Status::Error(kOldProjectVersionMessage);
    ReadFrom(ar, last_dword);
    // A file that gives fewer bytes than it has is told as the system's
    // error, like any other refused read.
    if (!ar.ok()) status = Failure(kCannotOpenProjectMessage, ar.status().reason());
  } catch (const FileException& e) {
    status = Failure(kCannotOpenProjectMessage, e.description());
  }
  if (!status.ok()) {
    Reset();
    return status;
  }
  sourceValid = kept_source_valid;
  return Status();
}

bool EBookProject::FolderOfPathExists(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return true;
  std::string folder = slash == 0 ? std::string("/") : path.substr(0, slash);
  struct stat st;
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace qb

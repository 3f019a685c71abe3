#include "compiler/engine/icon_patch.h"

#include <optional>
#include <vector>

#include "common/platform/file.h"
#include "common/platform/prompt.h"
#include "common/resources/ico_file.h"
#include "common/resources/icon_image.h"
#include "common/resources/resource_format.h"
#include "common/resources/resource_tree.h"
#include "common/resources/section_locator.h"
#include "compiler/engine/icon_picture.h"

namespace qb {

namespace {

constexpr char kUnsuitableIcon[] = "Invalid or unsuitable .ico file. ";
constexpr char kFileError[] = "File error with ";

// The bytes that take the place of the stub's image (stubImage.bytesInRes of
// them), from the first .ico image of the same width and height; nullopt
// when there is none or it cannot be brought into the stub's form. An image
// of a 256-colour icon that already has that form is copied as it is; any
// other is converted.
std::optional<std::vector<uint8_t>> ReplacementImage(const ByteReader& ico,
                                                     const GroupIconEntry& stubImage) {
  auto entries = ReadIcoDirectory(ico);
  if (!entries || entries->empty()) return std::nullopt;
  const IcoEntry* match = nullptr;
  for (const IcoEntry& entry : *entries) {
    if (entry.width == stubImage.width && entry.height == stubImage.height) {
      match = &entry;
      break;
    }
  }
  if (match == nullptr) return std::nullopt;

  ByteReader dib = IcoImageBytes(ico, *match);
  const size_t size = stubImage.bytesInRes;
  if (entries->front().colorCount == 0 &&
      IsIconDibInForm(dib, kStubDibWidth, kStubDibHeight, kStubDibBitCount, size)) {
    return std::vector<uint8_t>(dib.data(), dib.data() + size);
  }
  return ConvertIconDib(dib, kStubDibWidth, kStubDibHeight, kStubDibBitCount, size);
}

}  // namespace

Status PatchIcon(bool useIcon, const std::string& iconPath, const std::string& ebookPath) {
  if (!useIcon || iconPath.empty()) return Status();
  try {
    File ebook(ebookPath, File::kModeReadWrite | File::kShareDenyNone);
    File iconFile(iconPath, File::kModeRead | File::kShareDenyNone | File::kRegularOnly);
    // Any picture gdk-pixbuf reads, made into an .ico; empty when it is none.
    std::vector<uint8_t> ico = IconFileBytes(iconPath).value_or(std::vector<uint8_t>());

    FileByteSource source(ebook);
    auto location = FindResourceSection(source);
    if (!location) return Status::Error(std::string());
    std::vector<uint8_t> sectionBytes = ReadSection(source, *location);
    ResourceSectionView section{ByteReader(sectionBytes), location->virtualAddress};
    auto stubImage = FindGroupIconEntry(section, kStubIconGroupId, kStubIconWidth);
    if (!stubImage) return Status::Error(std::string());

    auto replacement = ReplacementImage(ByteReader(ico), *stubImage);
    auto image = FindIconImage(section, stubImage->id);
    // The stub's image must hold every byte written, or the bytes after it
    // would be overwritten.
    if (!replacement || !image || image->size < replacement->size()) {
      ShowMessage(kUnsuitableIcon, PromptIcon::kError);
    } else {
      ebook.Seek(static_cast<int64_t>(location->fileOffset + image->offset), File::kBegin);
      ebook.Write(replacement->data(), replacement->size());
    }
    iconFile.Close();
    ebook.Close();
    return Status();
  } catch (const FileException& e) {
    return Status::Error(kFileError + e.file_name() + "\n" + e.description());
  }
}

}  // namespace qb

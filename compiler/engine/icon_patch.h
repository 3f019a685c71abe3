// Puts the author's icon into a freshly written e-book: the image bytes of
// the stub's 32x32 icon are overwritten in place, so nothing in the file
// moves and the integrity range before the resource section stays as it was.
#pragma once

#include <string>

#include "common/platform/status.h"

namespace qb {

// Replaces the 32x32 image of icon group 206 in the e-book at ebookPath with
// the image of the same size from the icon file at iconPath: an .ico file,
// or any picture IconFileBytes makes into one (PNG, JPEG, SVG, BMP). Does nothing
// and succeeds unless useIcon is set and iconPath is non-empty.
//
// Fails with "File error with <file>\n<reason>" when either file cannot be
// opened, read or written; and with no message (nothing the author could
// act on) when the e-book is neither an ELF file nor a 32-bit x86 PE image,
// has no ".rsrc" section, or lacks icon group 206 or its 32x32 entry. An
// icon that has no image of that size, or whose image cannot be brought
// into the stub's form (a 32x64 DIB of 8 bits per pixel, as long as the
// stub's own image), is a warning through the current Prompt, "Invalid or
// unsuitable .ico file. ", and leaves the e-book as it was; the result is
// then ok, so the compile goes on.
Status PatchIcon(bool useIcon, const std::string& iconPath, const std::string& ebookPath);

}  // namespace qb

// The one rule that names Word, PDF and program documents for both programs.
#include "common/platform/document_kind.h"

#include <gtest/gtest.h>

namespace qb {
namespace {

TEST(DocumentKindTest, ExtensionOfTheLastSegmentInAnyCase) {
  const std::pair<const char*, DocumentKind> cases[] = {
      {"e-book:///a.doc", DocumentKind::kWord},
      {"e-book:///a.rtf", DocumentKind::kWord},
      {"e-book:///a.Doc", DocumentKind::kWord},
      {"sub\\Report.DOC", DocumentKind::kWord},
      {"e-book:///a.pdf", DocumentKind::kPdf},
      {"e-book:///a.PDF", DocumentKind::kPdf},
      {"file:///tmp/x.pdf", DocumentKind::kPdf},
      {"tools/setup.exe", DocumentKind::kProgram},
      {"e-book:///a.pdf.txt", DocumentKind::kOther},
      {"e-book:///a.docx", DocumentKind::kOther},
      {"no-extension", DocumentKind::kOther},
      {"dir.doc\\readme", DocumentKind::kOther},
      {"docs.v2/manual", DocumentKind::kOther},
      {"sub/.pdf", DocumentKind::kOther},
      {"x.", DocumentKind::kOther},
  };
  for (const auto& [name, kind] : cases) EXPECT_EQ(KindOfDocument(name), kind) << name;
}

}  // namespace
}  // namespace qb

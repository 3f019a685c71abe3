// The wizard's pages: the one table of what each page is, and their making.
#include "compiler/wizard/appearance_pages.h"
#include "compiler/wizard/content_page.h"
#include "compiler/wizard/output_pages.h"
#include "compiler/wizard/start_page.h"
#include "compiler/wizard/welcome_page.h"
#include "compiler/wizard/wizard_sheet.h"

namespace qb {

namespace {

// Create<Page> gives each row a plain function pointer that makes its page type, which keeps the
// table constexpr.
template <typename Page>
std::unique_ptr<CWizardPage> Create(CWizardSheet& sheet) {
  return std::make_unique<Page>(sheet);
}

}  // namespace

// The numbered pages carry steps 1 to 8, and the welcome and complete pages carry 0, so their
// titles show the name alone; rows must follow WizardPageIndex order.
constexpr WizardPageInfo kWizardPages[kWizardPageCount] = {
    {kWelcomePageIndex, "/org/quillbind/compiler/welcome_page.ui", "welcome", "Start - Quillbind",
     0, &Create<CWelcomePage>},
    {kStartPageIndex, "/org/quillbind/compiler/start_page.ui", "start", "Start Project", 1,
     &Create<CStartPage>},
    {kContentPageIndex, "/org/quillbind/compiler/content_page.ui", "content",
     "Project Folder and Files", 2, &Create<CContentPage>},
    {kInterfacePageIndex, "/org/quillbind/compiler/interface_page.ui", "interface",
     "EBook Interface Properties", 3, &Create<CInterfacePage>},
    {kToolbarPageIndex, "/org/quillbind/compiler/toolbar_page.ui", "toolbar",
     "Toolbar and Window Properties", 4, &Create<CToolbarPage>},
    {kSecurityPageIndex, "/org/quillbind/compiler/security_page.ui", "security",
     "Security Settings", 5, &Create<CSecurityPage>},
    {kDescriptionPageIndex, "/org/quillbind/compiler/description_page.ui", "description",
     "EBook Description", 6, &Create<CDescriptionPage>},
    {kCompressionPageIndex, "/org/quillbind/compiler/compression_page.ui", "compression",
     "Compression Settings", 7, &Create<CCompressionPage>},
    {kBuildPageIndex, "/org/quillbind/compiler/build_page.ui", "build", "EBook Project Settings", 8,
     &Create<CBuildPage>},
    {kCompletePageIndex, "/org/quillbind/compiler/complete_page.ui", "complete",
     "Compilation Complete!", 0, &Create<CCompletePage>},
};

namespace {

// Row i must carry index i, because pages are found by index both in this table and in the vector
// that CreateWizardPages returns.
constexpr bool RowsInIndexOrder() {
  for (int i = 0; i < kWizardPageCount; ++i) {
    if (kWizardPages[i].index != i) return false;
  }
  return true;
}
// A row out of place stops the build instead of showing the wrong layout or title at run time.
static_assert(RowsInIndexOrder(), "kWizardPages lists the pages in the order of their indices");

}  // namespace

// Every page is made at once, in table order, so pages[i] is the page with index i and every
// layout is built before the wizard first shows.
std::vector<std::unique_ptr<CWizardPage>> CreateWizardPages(CWizardSheet& sheet) {
  std::vector<std::unique_ptr<CWizardPage>> pages;
  for (const WizardPageInfo& info : kWizardPages) pages.push_back(info.create(sheet));
  return pages;
}

}  // namespace qb

// qb_make_test_book: builds an e-book with the compile routine for the
// viewer's window tests, which cannot link the compiler's engine themselves
// (both programs define some helpers of the same name). Every argument is
// NAME=VALUE:
//
//   output=PATH stub=PATH help=FOLDER source=FOLDER   where things are
//   scan=1                          take every file of the source folder
//   order=links                     then order the pages by their links
//   entry=SEQ:NAME                  one file, in order (SEQ 1: in the page
//                                   order), NAME with '\' between folders
//   title=TEXT, btnPrint=0, ...     project fields by name
//
// Exit status 0 when the book was built; messages go to standard error.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/platform/prompt.h"
#include "compiler/engine/compile.h"
#include "compiler/engine/ebook_project.h"
#include "compiler/engine/link_order.h"

namespace {

// Pairs the name of a project field with a pointer to an EBookProject member, so SetField can set
// any field from its name alone.
struct IntField {
  const char* name;
  int qb::EBookProject::*field;
};
struct TextField {
  const char* name;
  std::string qb::EBookProject::*field;
};

using qb::EBookProject;

constexpr IntField kIntFields[] = {
    {"showAboutOnStart", &EBookProject::showAboutOnStart},
    {"windowWidth", &EBookProject::windowWidth},
    {"windowHeight", &EBookProject::windowHeight},
    {"startMaximized", &EBookProject::startMaximized},
    {"startFullScreen", &EBookProject::startFullScreen},
    {"alwaysOnTop", &EBookProject::alwaysOnTop},
    {"removeToolbar", &EBookProject::removeToolbar},
    {"btnHome", &EBookProject::btnHome},
    {"btnPrevNext", &EBookProject::btnPrevNext},
    {"btnBackForward", &EBookProject::btnBackForward},
    {"btnStop", &EBookProject::btnStop},
    {"btnCopy", &EBookProject::btnCopy},
    {"btnSearch", &EBookProject::btnSearch},
    {"btnFullScreen", &EBookProject::btnFullScreen},
    {"btnFontSize", &EBookProject::btnFontSize},
    {"btnPrint", &EBookProject::btnPrint},
    {"btnAbout", &EBookProject::btnAbout},
    {"btnExit", &EBookProject::btnExit},
    {"compression", &EBookProject::compression},
    {"integrateHelp", &EBookProject::integrateHelp},
    {"startOnLastPage", &EBookProject::startOnLastPage},
    {"extractFromMemory", &EBookProject::extractFromMemory},
    {"removeMenu", &EBookProject::removeMenu},
    {"useSplash", &EBookProject::useSplash},
    {"useIcon", &EBookProject::useIcon},
};

// The names "output" and "source" differ from the members they set, ebookPath and sourceFolder.
constexpr TextField kTextFields[] = {
    {"title", &EBookProject::title},           {"author", &EBookProject::author},
    {"copyright", &EBookProject::copyright},   {"url", &EBookProject::url},
    {"email", &EBookProject::email},           {"aboutText", &EBookProject::aboutText},
    {"output", &EBookProject::ebookPath},      {"source", &EBookProject::sourceFolder},
    {"splashPath", &EBookProject::splashPath}, {"iconPath", &EBookProject::iconPath},
};

// Searches the integer fields first, then the text fields. std::stoi reads a leading integer, so
// "12px" sets 12. An unknown name returns false, and main turns that into exit status 2.
bool SetField(EBookProject& project, const std::string& name, const std::string& value) {
  for (const IntField& f : kIntFields) {
    if (name == f.name) {
      project.*f.field = std::stoi(value);
      return true;
    }
  }
  for (const TextField& f : kTextFields) {
    if (name == f.name) {
      project.*f.field = value;
      return true;
    }
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  qb::ConsolePrompt prompt("qb_make_test_book");
  qb::ScopedPrompt scoped(&prompt);
  EBookProject project;
  std::string stubPath;
  qb::CompileInputs inputs;
  bool scan = false;
  bool orderByLinks = false;
  std::vector<std::pair<int, std::string>> entries;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // The argument is split at its first '=', so a value may itself contain '='. A bare "scan" has
    // an empty value and therefore sets scan to false.
    size_t equals = arg.find('=');
    std::string name = arg.substr(0, equals);
    std::string value = equals == std::string::npos ? "" : arg.substr(equals + 1);
    if (name == "stub") {
      stubPath = value;
    } else if (name == "help") {
      inputs.helpFolder = value;
    } else if (name == "scan") {
      scan = value == "1";
    } else if (name == "order") {
      orderByLinks = value == "links";
    } else if (name == "entry" && value.size() > 2 && value[1] == ':') {
      entries.emplace_back(value[0] - '0', value.substr(2));
    } else if (!SetField(project, name, value)) {
      std::fprintf(stderr, "qb_make_test_book: unknown argument %s\n", arg.c_str());
      return 2;
    }
  }
  // The scan uses sourceFolder as it stands after every argument has been read, so the order of
  // the arguments does not matter. Files given with entry= are added after the scanned files and
  // after the link ordering.
  if (scan) project.ScanSourceFolder(project.sourceFolder);
  if (orderByLinks) qb::OrderByLinks(project);
  for (const auto& [inSequence, name] : entries) {
    auto piece = std::make_unique<qb::CPieceElem>(name);
    piece->inSequence = inSequence;
    piece->searchable = 1;
    project.files.push_back(std::move(piece));
  }
  std::ifstream in(stubPath, std::ios::binary);
  std::vector<uint8_t> stub((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A missing stub file and an empty one both leave the vector empty, and both end the program
  // with status 1.
  if (stub.empty()) {
    std::fprintf(stderr, "qb_make_test_book: no stub at %s\n", stubPath.c_str());
    return 1;
  }
  // inputs points into the vector stub, which stays alive until main returns and so outlives
  // Compile.
  inputs.stub = stub.data();
  inputs.stubSize = stub.size();
  qb::SilentProgress progress;
  // The exit status is 0 only when ShowIfFailed returns true; otherwise it is 1.
  return qb::ShowIfFailed(qb::Compile(project, inputs, progress)) ? 0 : 1;
}

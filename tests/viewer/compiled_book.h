// Real e-books for the viewer's window tests, made the way the compiler
// makes them: a source folder, a project with the author's choices, and the
// compile routine with the stub that the build carries (run in the helper
// program qb_make_test_book).
#pragma once

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/test_files.h"

namespace qb::test {

// A small HTML page with its title, in UTF-8.
inline std::string HtmlPage(const std::string& title, const std::string& body) {
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title +
         "</title></head><body>" + body + "</body></html>";
}

class CompiledBook {
 public:
  // The source folder, a help folder of its own (when asked for) and the
  // book go into dir. Unless a test says otherwise the book has its own
  // window size, serves pages from memory and offers every command.
  explicit CompiledBook(const std::string& dir) : dir_(dir) {
    std::filesystem::create_directories(dir_);
    fields = {
        {"source", dir_ + "/source"}, {"output", dir_ + "/book"}, {"title", "Gull Point Light"},
        {"author", "A. Keeper"},      {"compression", "1"},       {"startMaximized", "0"},
        {"windowWidth", "900"},       {"windowHeight", "700"},    {"extractFromMemory", "0"},
        {"startOnLastPage", "0"},     {"btnFullScreen", "1"},     {"btnPrint", "1"}};
  }

  // A project field by its name in the project (title, btnPrint, ...).
  void Set(const std::string& name, const std::string& value) { fields[name] = value; }
  void Set(const std::string& name, int value) { fields[name] = std::to_string(value); }

  // A file of the book, in order; name uses '\' between folders as project
  // entries do.
  void Add(const std::string& name, const std::string& content, int inSequence = 1) {
    std::string path = name;
    for (char& c : path) {
      if (c == '\\') c = '/';
    }
    WriteFileText(fields["source"] + "/" + path, content);
    entries.push_back(std::to_string(inSequence) + ":" + name);
  }
  // Every file of folder, scanned as the compiler's content page does;
  // with orderByLinks, then put in order as its Order by Links button does.
  void AddFolder(const std::string& folder, bool orderByLinks = false) {
    fields["source"] = folder;
    scan_ = true;
    orderByLinks_ = orderByLinks;
  }
  // A help folder of the test's own instead of the compiler's.
  void AddHelp(const std::string& name, const std::string& content) {
    helpFolder = dir_ + "/help";
    WriteFileText(helpFolder + "/" + name, content);
  }

  // Compiles the book; returns its path, or "" after a failure (reported
  // as a test failure with the compiler's message).
  std::string Build() {
    std::vector<std::string> args = {QB_MAKE_TEST_BOOK, std::string("stub=") + QB_STUB_FILE,
                                     "help=" + helpFolder};
    if (scan_) args.push_back("scan=1");
    if (orderByLinks_) args.push_back("order=links");
    for (const auto& [name, value] : fields) args.push_back(name + "=" + value);
    for (const std::string& entry : entries) args.push_back("entry=" + entry);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    gchar* err = nullptr;
    int status = -1;
    bool ran = g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_STDOUT_TO_DEV_NULL, nullptr,
                            nullptr, nullptr, &err, &status, nullptr);
    std::string message = err != nullptr ? err : "";
    g_free(err);
    if (!ran || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      ADD_FAILURE() << "the book was not built: " << message;
      return std::string();
    }
    return fields["output"];
  }

  std::map<std::string, std::string> fields;
  std::vector<std::string> entries;  // "inSequence:name"
  // The compiler's help pages, unless the test brings its own.
  std::string helpFolder = QB_HELP_FOLDER;

 private:
  std::string dir_;
  bool scan_ = false;
  bool orderByLinks_ = false;
};

}  // namespace qb::test

/*
 * Builds an e-book from the command line, or lists an existing one. RunBuildCommand has Parse turn
 * the arguments into Options, then runs List or Build. Build loads the compiler settings, and
 * PrepareProject fills an EBookProject from a project file or a scanned folder, then applies the
 * command-line values over it. Compile then runs with the embedded stub and a progress display on
 * standard error. Parse rejects usage errors with status 2 before any file is touched. An
 * exception escaping List or Build becomes a message and status 1.
 */
#include "compiler/cli/build_command.h"

#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <new>
#include <string>

#include "common/platform/prompt.h"
#include "common/platform/replacing_file.h"
#include "common/platform/size_text.h"
#include "compiler/cli/book_listing.h"
#include "compiler/cli/terminal_progress.h"
#include "compiler/cli/terminal_text.h"
#include "compiler/engine/compile.h"
#include "compiler/engine/compiler_settings.h"
#include "compiler/engine/ebook_project.h"
#include "compiler/engine/home_page_title.h"
#include "compiler/engine/link_order.h"
#include "compiler/stub/stub_image.h"

namespace qb {

namespace {

// Prefix of every message, and the name shown in the usage and version lines.
constexpr const char* kProgram = "quillbind-build";

// Parse fills these; a value of -1 or an empty string means "not given", and PrepareProject then
// keeps the project's own value.
struct Options {
  std::string input;
  std::string output;
  std::string title;
  std::string icon;
  std::string splash;
  std::string list;      // the e-book to list
  bool listing = false;  // --list given
  int compression = -1;  // -1: keep the project's
  int extract = -1;      // -1: keep; 1 temporary folder; 0 from memory
  bool quiet = false;
  bool json = false;  // --list prints JSON
  bool orderByLinks = false;
};

// Used with stdout for --help and with stderr after a usage error.
void PrintUsage(std::FILE* out) {
  std::fprintf(out,
               "Usage: %s [OPTIONS] (PROJECT.ebp | FOLDER)\n"
               "       %s --list [--json] BOOK\n",
               kProgram, kProgram);
}

void PrintHelp() {
  PrintUsage(stdout);
  std::printf(
      "\n"
      "Builds an e-book from a Quillbind project file, or from a folder of pages with\n"
      "the default settings (the first index.html, index.htm, default.html or\n"
      "default.htm becomes the home page).\n"
      "\n"
      "Options:\n"
      "  -o, --output PATH         e-book to write (default: the project's e-book path,\n"
      "                            or for a folder the folder's name in the current\n"
      "                            directory; when that is the folder itself, its name\n"
      "                            followed by \".ebook\")\n"
      "  -c, --compression METHOD  none, normal, medium or best\n"
      "  -t, --title TEXT          the e-book's title (default for a folder: the home\n"
      "                            page's title)\n"
      "      --order ORDER         the page order: links (the order a reader meets the\n"
      "                            pages following the links from the home page) or\n"
      "                            list (the project's or the folder's order, default)\n"
      "      --temp-folder         the reader extracts the book to a temporary folder\n"
      "      --from-memory         the reader serves pages from memory (Word documents\n"
      "                            are left out)\n"
      "      --icon FILE           the e-book's icon (PNG, JPEG, SVG, BMP or ICO)\n"
      "      --splash FILE         picture shown while the e-book starts (PNG, JPEG,\n"
      "                            SVG, BMP or ICO)\n"
      "  -q, --quiet               no progress output\n"
      "  -l, --list BOOK           list the entries of an e-book and exit\n"
      "      --json                with --list: print the listing as JSON\n"
      "  -h, --help                show this help and exit\n"
      "  -V, --version             show the version and exit\n"
      "\n"
      "Exit status: 0 when the e-book was built, 1 when the build failed, 2 for usage\n"
      "errors. Progress and messages go to standard error; standard output holds only\n"
      "the listing, this help or the version. A failed or interrupted build leaves an\n"
      "earlier e-book at the output path as it was.\n"
      "\n"
      "Environment: SOURCE_DATE_EPOCH, a whole number of seconds since 1970-01-01\n"
      "00:00:00 UTC, is taken as the build time instead of the current time, so that\n"
      "one project built twice by one compiler gives the same e-book byte for byte.\n");
}

// Returns 2, so each caller can return it directly as the exit status.
int UsageError(const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", kProgram, what.c_str());
  PrintUsage(stderr);
  return 2;
}

// Accepts a name or its position as a digit: "medium" and "2" both give 2. PrepareProject stores
// that index in project->compression. Anything else gives -1, which Parse reports.
int ParseCompression(const std::string& text) {
  const char* names[] = {"none", "normal", "medium", "best"};
  for (int i = 0; i < 4; ++i) {
    if (text == names[i] || text == std::to_string(i)) return i;
  }
  return -1;
}

// Returns -1 when parsing succeeded, otherwise the exit status.
int Parse(int argc, char** argv, Options* options) {
  // Long-only options get codes from 256 up, above any character a short option returns, so one
  // switch can tell them all apart.
  enum { kTempFolder = 256, kFromMemory, kIcon, kSplash, kJson, kOrder };
  static const option kLong[] = {
      {"output", required_argument, nullptr, 'o'},
      {"compression", required_argument, nullptr, 'c'},
      {"title", required_argument, nullptr, 't'},
      {"temp-folder", no_argument, nullptr, kTempFolder},
      {"from-memory", no_argument, nullptr, kFromMemory},
      {"icon", required_argument, nullptr, kIcon},
      {"splash", required_argument, nullptr, kSplash},
      {"order", required_argument, nullptr, kOrder},
      {"quiet", no_argument, nullptr, 'q'},
      // The book may follow as an ordinary argument, so that --json can
      // come between: --list --json BOOK.
      {"list", optional_argument, nullptr, 'l'},
      {"json", no_argument, nullptr, kJson},
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, 'V'},
      {nullptr, 0, nullptr, 0},
  };
  // opterr = 0 keeps getopt from printing its own messages, since UsageError prints ours.
  // Resetting optind restarts the scan from the first argument.
  opterr = 0;
  optind = 1;
  int c;
  // The leading ':' makes a missing value return ':' rather than '?', so the two errors get
  // different messages. "l::" makes the value of -l optional, and then it is only taken when
  // attached, as in -lBOOK or --list=BOOK.
  while ((c = getopt_long(argc, argv, ":o:c:t:ql::hV", kLong, nullptr)) != -1) {
    switch (c) {
      case 'o':
        options->output = optarg;
        break;
      case 'c':
        options->compression = ParseCompression(optarg);
        if (options->compression < 0) {
          return UsageError(std::string("unknown compression '") + optarg +
                            "' (none, normal, medium or best)");
        }
        break;
      case 't':
        options->title = optarg;
        break;
      case kTempFolder:
        options->extract = 1;
        break;
      case kFromMemory:
        options->extract = 0;
        break;
      case kIcon:
        options->icon = optarg;
        break;
      case kSplash:
        options->splash = optarg;
        break;
      case kOrder:
        if (std::string(optarg) != "links" && std::string(optarg) != "list") {
          return UsageError(std::string("unknown order '") + optarg + "' (links or list)");
        }
        options->orderByLinks = std::string(optarg) == "links";
        break;
      case 'q':
        options->quiet = true;
        break;
      case 'l':
        options->listing = true;
        // In the form "--list BOOK", optarg is null and BOOK is left as an operand, which is
        // picked up after the loop.
        if (optarg != nullptr) options->list = optarg;
        break;
      case kJson:
        options->json = true;
        break;
      case 'h':
        PrintHelp();
        return 0;
      case 'V':
        std::printf("%s %s\n", kProgram, QB_VERSION);
        return 0;
      case ':':
        // argv[optind - 1] is the argument getopt has just consumed, so the message names what the
        // user typed.
        return UsageError(std::string("option '") + argv[optind - 1] + "' needs a value");
      default:
        return UsageError(std::string("unknown option '") + argv[optind - 1] + "'");
    }
  }
  // --json only changes the listing, so on its own it is refused rather than ignored.
  if (options->json && !options->listing) return UsageError("--json goes with --list");
  if (options->listing) {
    // For "--list --json book", optarg was null, so the one remaining operand is taken as the
    // book; any operand beyond it fails the next check.
    if (options->list.empty() && optind < argc) options->list = argv[optind++];
    if (options->list.empty()) return UsageError("--list needs the e-book to list");
    if (optind != argc) return UsageError("--list takes no other arguments");
    return -1;
  }
  // A build needs exactly one operand: a project file or a folder.
  if (optind == argc) return UsageError("no project file or folder given");
  if (optind + 1 != argc) return UsageError("more than one project file or folder given");
  options->input = argv[optind];
  return -1;
}

// std::filesystem::absolute with an error code gives an empty path on failure, so the result is
// then "". lexically_normal drops "." and ".." without touching the disk, but it keeps a trailing
// slash.
std::string AbsolutePath(const std::string& path) {
  std::error_code ignored;
  std::filesystem::path absolute = std::filesystem::absolute(path, ignored);
  return absolute.lexically_normal().string();
}

// Strips what lexically_normal leaves, so that filename() of "/a/docs/" is "docs" and not empty.
// "/" itself is kept whole.
std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Reports path on standard error with the system's reason or ours.
void ReportPath(const std::string& path, const std::string& reason) {
  std::fprintf(stderr, "%s: %s: %s\n", kProgram, ForTerminal(path).c_str(), reason.c_str());
}

// Whether path names something other than a regular file (links
// followed), which is then reported: it could not be read to its end, and a
// FIFO would wait for a writer for ever. A path that names nothing is left
// to the code that reads it, which says so in its own words.
bool RefusedAsNotRegular(const std::string& path) {
  // A failed stat returns false: the path is not refused here, and its reader reports it.
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return false;
  ReportPath(path, "not a regular file");
  return true;
}

// The e-book a folder is built into by default: its name in the current
// directory, unless that is the folder itself (the tool was run from the
// folder's parent); then the name followed by kFolderBookSuffix.
std::string DefaultOutputFor(const std::string& folder) {
  // Compares device and inode rather than names, so a match is found even when the folder was
  // given as "." or through a link. For example, running in the parent of "docs" finds "docs" here
  // to be the folder itself, so the book becomes "docs" followed by kFolderBookSuffix.
  std::string name = std::filesystem::path(folder).filename().string();
  struct stat named;
  struct stat source;
  if (::stat(name.c_str(), &named) == 0 && ::stat(folder.c_str(), &source) == 0 &&
      named.st_dev == source.st_dev && named.st_ino == source.st_ino) {
    return name + kFolderBookSuffix;
  }
  return name;
}

// Fills project from the input; returns false after reporting why not.
bool PrepareProject(const Options& options, const CompilerSettings& settings,
                    EBookProject* project) {
  // stat decides between a folder and a project file; when it fails, the system's reason is
  // reported with the path as typed.
  struct stat st;
  if (::stat(options.input.c_str(), &st) != 0) {
    ReportPath(options.input, std::strerror(errno));
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    // Made absolute and without a trailing slash, so that DefaultOutputFor can take the folder's
    // name even when the input was "." or "docs/".
    std::string folder = WithoutTrailingSlash(AbsolutePath(options.input));
    ApplyStartValues(settings, project);
    project->sourceValid = 1;
    project->ScanSourceFolder(folder);
    // Returns false without printing anything here when the scan found no files.
    if (project->files.empty()) return false;
    // The title is only replaced when HomePageTitle finds one.
    if (std::optional<std::string> title = HomePageTitle(*project)) project->title = *title;
    project->ebookPath = DefaultOutputFor(folder);
  } else {
    // Checked before Load, so a FIFO given as the project is refused instead of blocking the read.
    if (RefusedAsNotRegular(options.input)) return false;
    project->projectPath = options.input;
    if (!ShowIfFailed(project->Load())) return false;
    project->sourceValid = 1;
  }
  // --output wins over the project's e-book path and over the folder default.
  if (!options.output.empty()) project->ebookPath = options.output;
  if (project->ebookPath.empty()) {
    std::fprintf(stderr, "%s: %s names no e-book file; give one with --output\n", kProgram,
                 ForTerminal(options.input).c_str());
    return false;
  }
  // The overrides come after Load or the scan, so the command line wins over the project file.
  if (options.orderByLinks) OrderByLinks(*project);
  if (options.compression >= 0) project->compression = options.compression;
  if (!options.title.empty()) project->title = options.title;
  if (options.extract >= 0) project->extractFromMemory = options.extract;
  if (!options.icon.empty()) {
    project->useIcon = 1;
    project->iconPath = options.icon;
  }
  if (!options.splash.empty()) {
    project->useSplash = 1;
    project->splashPath = options.splash;
  }
  // Icon and splash files, whether named by the project or by the options, are checked only when
  // they are used and named.
  if (project->useIcon != 0 && !project->iconPath.empty() &&
      RefusedAsNotRegular(project->iconPath)) {
    return false;
  }
  // True unless a splash file in use is not a regular file.
  return project->useSplash == 0 || project->splashPath.empty() ||
         !RefusedAsNotRegular(project->splashPath);
}

// Exit status 1 when the book is not a regular file or ListBook fails. The listing goes to stdout,
// and ListBook's error goes to stderr, escaped.
int List(const Options& options) {
  if (RefusedAsNotRegular(options.list)) return 1;
  std::string error;
  ListingFormat format = options.json ? ListingFormat::kJson : ListingFormat::kText;
  if (!ListBook(options.list, stdout, &error, format)) {
    std::fprintf(stderr, "%s: %s\n", kProgram, ForTerminal(error).c_str());
    return 1;
  }
  return 0;
}

int Build(const Options& options) {
  // An interrupted build takes its temporary file with it.
  RemoveTempFilesOnTerminationSignals();

  // The extension lists are set before PrepareProject, so they are in place when the folder is
  // scanned or the project is loaded.
  CompilerSettings settings = CompilerSettings::Load(kCompilerProgramName);
  EBookProject project;
  project.pageExtensions = settings.pageExtensions;
  project.searchExtensions = settings.searchExtensions;
  project.ignoredExtensions = settings.ignoredExtensions;
  if (!PrepareProject(options, settings, &project)) return 1;

  StubImage stub = EmbeddedStub();
  CompileInputs inputs;
  inputs.stub = stub.data;
  inputs.stubSize = stub.size;
  inputs.helpFolder = HelpFolderPath();

  // A bar is drawn only when stderr is a terminal; otherwise, as in a log, each step is written as
  // its own line.
  bool terminal = ::isatty(STDERR_FILENO) != 0;
  SilentProgress silent;
  TerminalProgress progress(stderr, terminal);
  // With --quiet, Compile gets the SilentProgress. The TerminalProgress still exists, but it draws
  // nothing, so its Finish writes nothing.
  BuildProgress& shown = options.quiet ? static_cast<BuildProgress&>(silent) : progress;
  bool ok = ShowIfFailed(Compile(project, inputs, shown));
  // Ends the bar's line before the result or the error message is printed.
  progress.Finish();
  if (!ok) return 1;

  struct stat st;
  // The size is only for the message; it is 0 if stat fails.
  long long size = ::stat(project.ebookPath.c_str(), &st) == 0 ? st.st_size : 0;
  if (!options.quiet) {
    std::fprintf(stderr, "Wrote %s: %s from %s of source files\n",
                 ForTerminal(AbsolutePath(project.ebookPath)).c_str(),
                 SizeText(static_cast<uint64_t>(size)).c_str(),
                 SizeText(project.sizeBefore).c_str());
  }
  return 0;
}

}  // namespace

// A negative status from Parse means "go on"; 0 or 2 is returned as it is.
int RunBuildCommand(int argc, char** argv) {
  Options options;
  int status = Parse(argc, argv, &options);
  if (status >= 0) return status;

  // A prompt raised from here on has each line escaped by TerminalPrompt.
  TerminalPrompt terminal(kProgram);
  ScopedPrompt prompt(&terminal);
  // Whatever fails reaches here as a message and status 1, after the
  // unwinding has removed any temporary file.
  try {
    return options.listing ? List(options) : Build(options);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "%s: %s\n", kProgram, std::strerror(ENOMEM));
  } catch (const std::exception& e) {
    // The exception's text can hold file names, so it is escaped for the terminal.
    std::fprintf(stderr, "%s: %s\n", kProgram, ForTerminal(e.what()).c_str());
  }
  return 1;
}

}  // namespace qb

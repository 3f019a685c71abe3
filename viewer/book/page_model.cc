#include "viewer/book/page_model.h"

#include <glib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <unordered_set>

#include "common/payload/packed_block.h"
#include "common/payload/payload_format.h"
#include "common/platform/prompt.h"
#include "viewer/tempfolder/temp_folder.h"

namespace qb {

std::string EBookUrl(const std::string& name) { return kEBookUrlPrefix + name; }

bool IsHelpEntry(const std::string& path) { return path.find("ebookhelp") != std::string::npos; }

namespace {

// The extraction's workers' nice value.
constexpr int kWorkerNice = 10;

// Whether an entry is an HTML page, by the extension of its name. Whatever
// else a book holds (style sheets, scripts, pictures, fonts, media,
// documents) is what pages load to show; the page-sequence flag says
// nothing about that, since authors put every file into the sequence.
bool IsHtmlPage(const std::string& name) {
  size_t dot = name.rfind('.');
  if (dot == std::string::npos || name.find('/', dot) != std::string::npos) return false;
  std::string type = LowerName(name.substr(dot + 1));
  return type == "html" || type == "htm" || type == "xhtml" || type == "xht" || type == "shtml" ||
         type == "hta";
}

bool JoinsPageOrder(const PageRecord& record) {
  if (record.inSequence == 0) return false;
  return record.name.rfind(kHelpFolder, 0) != 0 || IsHtmlPage(record.name);
}

}  // namespace

// One temporary-folder extraction: the entries to write, shared out among
// the workers by the next index. The files that are not HTML pages (style
// sheets, pictures, scripts, fonts: what pages need to show) come first,
// then the pages in page-list order, so the start page can open long before
// the last page is written, and opens with its style.
struct PageModel::Extraction {
  // The records of one name, in page-list order, so that one worker takes
  // them in turn as the single-threaded walk did: the first that unpacks
  // writes the file, and the last that unpacks is the one the map keeps.
  struct Job {
    std::string url;
    std::vector<const PageRecord*> records;
    std::vector<char> unpacked;  // per record; set by the worker
    bool resource = false;       // not an HTML page: pages may load it
  };
  CTempFolder* folder = nullptr;
  std::vector<Job> jobs;
  // Per job: its file is written (or failed); set by its worker.
  std::unique_ptr<std::atomic<bool>[]> done;
  // Jobs of files that are not pages, not yet done.
  std::atomic<size_t> resourcesLeft{0};
  // The job of each lowered file URL.
  std::unordered_map<std::string, size_t> jobOfUrl;
  std::atomic<size_t> next{0};
  std::atomic<bool> stop{false};
  std::atomic<size_t> running{0};
  std::vector<std::thread> workers;
  std::vector<std::function<void()>> whenDone;
  guint finishSource = 0;
  std::mutex sourceLock;  // finishSource, set by the last worker
};

PageModel::PageModel(const CUpdateStore& store, const std::vector<std::string>& findStrings,
                     const std::vector<std::string>& replaceStrings)
    : store(store), findStrings(findStrings), replaceStrings(replaceStrings) {}

PageModel::~PageModel() { StopExtraction(); }

void PageModel::RunExtraction(Extraction* run) {
  // Below the window, WebKit and the page being shown: the reader waits for
  // those, while most of the folder is written for later.
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kWorkerNice);
  for (size_t index = run->next++; index < run->jobs.size() && !run->stop; index = run->next++) {
    Extraction::Job& job = run->jobs[index];
    for (size_t i = 0; i < job.records.size(); ++i) {
      const PageRecord& record = *job.records[i];
      const CUpdateElem* item = ContentItem(record);
      std::vector<uint8_t> data;
      bool unpacked = item != nullptr && DecompressEntry(item->Data(), item->size, &data);
      job.unpacked[i] = unpacked;
      if (!unpacked) continue;
      if (!run->folder->IsExtracted(record.name)) {
        run->folder->MakeSubfolders(record.name);
        run->folder->ExtractEntry(record.name, data.size() - 1, data.data());
      }
      // Found from now on.
      std::lock_guard<std::mutex> lock(pageLock);
      pageMap[LowerName(job.url)] = &record;
    }
    run->done[index] = true;
    if (job.resource) --run->resourcesLeft;
  }
  // The last worker out gives back the pages of the map they went through
  // (one call, rather than one per item from every worker), and hands the
  // rest to the main loop.
  if (--run->running == 0) {
    store.ReleaseMappedPages();
    std::lock_guard<std::mutex> lock(run->sourceLock);
    if (!run->stop) run->finishSource = g_idle_add(FinishedCb, this);
  }
}

int PageModel::FinishedCb(void* self) {
  auto* model = static_cast<PageModel*>(self);
  {
    std::lock_guard<std::mutex> lock(model->extraction_->sourceLock);
    model->extraction_->finishSource = 0;
  }
  model->FinishExtraction();
  return G_SOURCE_REMOVE;
}

void PageModel::FinishExtraction() {
  if (extraction_ == nullptr) return;
  for (std::thread& worker : extraction_->workers) worker.join();
  std::unique_ptr<Extraction> run = std::move(extraction_);
  {
    std::lock_guard<std::mutex> lock(run->sourceLock);
    if (run->finishSource != 0) g_source_remove(run->finishSource);
    run->finishSource = 0;
  }
  // One message per record that did not unpack, in page-list order.
  std::unordered_set<const PageRecord*> damaged;
  for (const Extraction::Job& job : run->jobs) {
    for (size_t i = 0; i < job.records.size(); ++i) {
      if (!job.unpacked[i]) damaged.insert(job.records[i]);
    }
  }
  for (const std::unique_ptr<PageRecord>& record : records) {
    if (damaged.count(record.get()) == 0) continue;
    CurrentPrompt().Ask("Error occured during uncompressing file", "ERROR", PromptButtons::kOk,
                        PromptIcon::kNone);
  }
  for (std::function<void()>& done : run->whenDone) done();
}

void PageModel::StopExtraction() {
  if (extraction_ == nullptr) return;
  std::unique_ptr<Extraction> run = std::move(extraction_);
  run->stop = true;
  for (std::thread& worker : run->workers) worker.join();
  // No worker is left to set it.
  if (run->finishSource != 0) g_source_remove(run->finishSource);
}

bool PageModel::ReadyToShow(const std::string& url) const {
  if (extraction_ == nullptr) return true;
  const Extraction& run = *extraction_;
  if (!g_str_has_prefix(url.c_str(), "file:")) return true;
  if (run.resourcesLeft > 0) return false;
  std::string key = LowerName(url.substr(0, url.find_first_of("?#")));
  auto found = run.jobOfUrl.find(key);
  // A file of the folder that is no entry of its own waits for them all.
  if (found == run.jobOfUrl.end()) return false;
  return run.done[found->second];
}

void PageModel::WhenExtracted(std::function<void()> done) {
  if (extraction_ != nullptr) {
    extraction_->whenDone.push_back(std::move(done));
  } else if (done) {
    done();
  }
}

bool PageModel::BuildPageMap(bool extract, CTempFolder* tempFolder, bool inBackground) {
  Clear();
  extractFromMemory = extract && tempFolder != nullptr;
  const CUpdateElem* list = store.Find(kInfoGroup, kInfoPageList);
  if (list == nullptr) return true;

  auto run = std::make_unique<Extraction>();
  run->folder = tempFolder;
  std::unordered_map<std::string, size_t> jobOfName;

  // A record that overruns the item ends the walk; the records before it
  // stay.
  for (PageListRecord& parsed : ParsePageList(list->Data(), list->size)) {
    records.push_back(std::make_unique<PageRecord>(std::move(parsed)));
    const PageRecord* record = records.back().get();
    const std::string& name = record->name;

    if (!extractFromMemory || IsHelpEntry(name)) {
      if (JoinsPageOrder(*record)) pageUrls.push_back(EBookUrl(name));
      pageMap[LowerName(name)] = record;
      continue;
    }

    // Temporary-folder mode. A name that could leave the folder is neither
    // written nor listed.
    if (!IsSafeEntryName(name)) continue;
    if (!tempFolder->CreateFolder()) return false;
    std::string url = tempFolder->FileUrl(name);
    if (JoinsPageOrder(*record)) pageUrls.push_back(url);
    auto [at, added] = jobOfName.emplace(name, run->jobs.size());
    if (added) {
      run->jobs.emplace_back();
      run->jobs.back().url = std::move(url);
      run->jobs.back().resource = !IsHtmlPage(name);
    }
    Extraction::Job& job = run->jobs[at->second];
    job.records.push_back(record);
    job.unpacked.push_back(0);
  }
  if (run->jobs.empty()) return true;
  std::stable_partition(run->jobs.begin(), run->jobs.end(),
                        [](const Extraction::Job& job) { return job.resource; });
  run->done.reset(new std::atomic<bool>[run->jobs.size()]);
  for (size_t i = 0; i < run->jobs.size(); ++i) {
    run->done[i] = false;
    if (run->jobs[i].resource) ++run->resourcesLeft;
    run->jobOfUrl.emplace(LowerName(run->jobs[i].url), i);
  }

  size_t cores = std::max(1u, std::thread::hardware_concurrency());
  size_t count = std::min(cores, run->jobs.size());
  run->running = count;
  extraction_ = std::move(run);
  for (size_t i = 0; i < count; ++i) {
    extraction_->workers.emplace_back(&PageModel::RunExtraction, this, extraction_.get());
  }
  if (!inBackground) FinishExtraction();
  return true;
}

const PageRecord* PageModel::FindPage(const std::string& path) const {
  std::string key = LowerName(path);
  size_t query = key.find('?');
  std::lock_guard<std::mutex> lock(pageLock);
  auto found = pageMap.find(key);
  if (found == pageMap.end() && query != std::string::npos) {
    found = pageMap.find(key.substr(0, query));
  }
  return found == pageMap.end() ? nullptr : found->second;
}

void PageModel::Clear() {
  StopExtraction();
  std::lock_guard<std::mutex> lock(pageLock);
  pageMap.clear();
  pageUrls.clear();
  records.clear();
}

size_t PageModel::MapSize() const {
  std::lock_guard<std::mutex> lock(pageLock);
  return pageMap.size();
}

const CUpdateElem* PageModel::ContentItem(const PageRecord& record) const {
  return store.Find(kContentGroup, static_cast<uint16_t>(record.entryId & 0xFFFFu));
}

}  // namespace qb

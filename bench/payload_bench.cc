// Commit and Open of a 100 MB payload in 2,000 items, beside a plain copy of
// a file of the same size.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/payload/payload_format.h"
#include "common/payload/update_store.h"

namespace {

// Times how a qb::CUpdateStore commits and opens a payload of 2,000 items written after a
// 300,000-byte stub, beside a read and write copy of a file of the same 100 MB. BM_Commit rebuilds
// the stub and fills the store with timing paused, so only Commit is timed; BM_Open commits once,
// then times Open alone.
constexpr size_t kItems = 2000;
// 100,000,000 / 2,000 = 50,000 bytes per item.
constexpr size_t kItemSize = 100 * 1000 * 1000 / kItems;

std::string BenchDir() {
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp != nullptr ? tmp : "/tmp");
}

std::vector<uint8_t> ItemBytes(size_t seed) {
  std::vector<uint8_t> bytes(kItemSize);
  // The value is truncated to a byte: with seed 0, i = 9 gives 279, stored as 23.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 31 + seed);
  return bytes;
}

void WriteStub(const std::string& path) {
  std::vector<uint8_t> stub(300000, 0x90);
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(stub.data(), 1, stub.size(), f);
  std::fclose(f);
}

void FillStore(qb::CUpdateStore* store) {
  std::vector<uint8_t> bytes = ItemBytes(0);
  for (size_t id = 1; id <= kItems; ++id) {
    // Makes each item differ in its first byte; the cast wraps, so ids 1 and 257 share that byte.
    bytes[0] = static_cast<uint8_t>(id);
    // The id fits in uint16_t because kItems is 2,000.
    store->SetItem(qb::kContentGroup, static_cast<uint16_t>(id), bytes.data(),
                   static_cast<uint32_t>(bytes.size()));
  }
}

void BM_Commit(benchmark::State& state) {
  std::string path = BenchDir() + "/qb-bench-commit";
  for (auto _ : state) {
    // Writing the stub, opening and filling are kept out of the measured time.
    state.PauseTiming();
    WriteStub(path);
    qb::CUpdateStore store;
    if (!store.Open(path, false).ok()) std::abort();
    FillStore(&store);
    state.ResumeTiming();
    if (!store.Commit().ok()) std::abort();
  }
  // Each iteration counts 2,000 × 50,000 bytes, 100 MB.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kItems * kItemSize));
  std::remove(path.c_str());
}
BENCHMARK(BM_Commit)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Open(benchmark::State& state) {
  std::string path = BenchDir() + "/qb-bench-open";
  WriteStub(path);
  {
    qb::CUpdateStore store;
    if (!store.Open(path, false).ok()) std::abort();
    FillStore(&store);
    if (!store.Commit().ok()) std::abort();
  }
  for (auto _ : state) {
    qb::CUpdateStore store;
    benchmark::DoNotOptimize(store.Open(path, true).ok());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kItems * kItemSize));
  std::remove(path.c_str());
}
BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond)->UseRealTime();

// The anchor: copy a file of the same size with read and write.
void BM_PlainFileCopy(benchmark::State& state) {
  std::string from = BenchDir() + "/qb-bench-copy-from";
  std::string to = BenchDir() + "/qb-bench-copy-to";
  {
    FILE* f = std::fopen(from.c_str(), "wb");
    std::vector<uint8_t> bytes = ItemBytes(0);
    for (size_t i = 0; i < kItems; ++i) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  std::vector<char> buffer(128 * 1024);
  for (auto _ : state) {
    int in = ::open(from.c_str(), O_RDONLY);
    int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ssize_t n;
    // Copies in 128 KiB chunks until read returns 0 at end of file or -1 on error.
    while ((n = ::read(in, buffer.data(), buffer.size())) > 0) {
      if (::write(out, buffer.data(), static_cast<size_t>(n)) != n) state.SkipWithError("write");
    }
    ::close(in);
    ::close(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kItems * kItemSize));
  std::remove(from.c_str());
  std::remove(to.c_str());
}
BENCHMARK(BM_PlainFileCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

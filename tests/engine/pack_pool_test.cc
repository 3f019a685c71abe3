#include "compiler/engine/pack_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace qb {
namespace {

// Jobs whose "packing" turns the job's name into its block; the sizes are
// what the pool counts against its budget.
std::vector<PackJob> Jobs(const std::vector<uint64_t>& sizes) {
  std::vector<PackJob> jobs;
  for (size_t i = 0; i < sizes.size(); ++i) jobs.push_back({"job" + std::to_string(i), sizes[i]});
  return jobs;
}

// What the workers hold at once, as the test sees it: the jobs started and
// not yet taken. The job being taken still counts here until Take returns
// and the test lets go of it, so it is left out of the check. One mutex
// keeps the picture whole: each check sees one moment.
struct Held {
  std::mutex mutex;
  std::set<size_t> started;
  size_t taking = SIZE_MAX;
  bool overBudget = false;

  void Start(size_t index, const std::vector<uint64_t>& sizes, uint64_t budget) {
    std::lock_guard<std::mutex> lock(mutex);
    started.insert(index);
    uint64_t bytes = 0;
    size_t jobs = 0;
    for (size_t held : started) {
      if (held == taking) continue;
      bytes += sizes[held];
      ++jobs;
    }
    // Only a job larger than the budget may exceed it, and only alone.
    if (bytes > budget && jobs > 1) overBudget = true;
  }
  void Taking(size_t index) {
    std::lock_guard<std::mutex> lock(mutex);
    taking = index;
  }
  void Taken(size_t index) {
    std::lock_guard<std::mutex> lock(mutex);
    started.erase(index);
  }
};

TEST(PackPoolTest, ResultsComeInOrderWithinTheBudget) {
  struct Case {
    const char* name;
    unsigned threads;
    uint64_t budget;
    std::vector<uint64_t> sizes;
  };
  std::vector<uint64_t> mixed;
  for (int i = 0; i < 120; ++i) mixed.push_back(static_cast<uint64_t>((i * 7919) % 1000));
  std::vector<uint64_t> withGiant = mixed;
  withGiant[40] = 50000;  // larger than the budget: packed alone
  const Case cases[] = {
      {"the calling thread", 1, 3000, mixed},
      {"two threads", 2, 3000, mixed},
      {"eight threads", 8, 3000, mixed},
      {"one job larger than the budget", 3, 3000, withGiant},
      {"a budget below every job", 4, 1, mixed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Held held;
    PackPool pool(
        Jobs(c.sizes),
        [&](const PackJob& job, PackedFile* result) {
          held.Start(std::stoul(job.path.substr(3)), c.sizes, c.budget);
          result->block.assign(job.path.begin(), job.path.end());
          result->sourceSize = job.size;
          result->packed = true;
        },
        c.threads, c.budget);
    for (size_t i = 0; i < c.sizes.size(); ++i) {
      // A slow writer lets the workers run as far ahead as they may.
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      held.Taking(i);
      PackedFile result = pool.Take(i);
      held.Taken(i);
      EXPECT_EQ(std::string(result.block.begin(), result.block.end()), "job" + std::to_string(i));
      EXPECT_EQ(result.sourceSize, c.sizes[i]);
    }
    EXPECT_FALSE(held.overBudget) << "the workers held more than the budget ahead";
  }
}

TEST(PackPoolTest, TheCallerGetsItsTurnsWhileAJobIsPacked) {
  // The job finishes only once the caller has had three turns while it
  // waited, or gives up after ten seconds.
  std::atomic<int> turns{0};
  PackPool pool(
      Jobs({1}),
      [&turns](const PackJob&, PackedFile* result) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (turns < 3 && std::chrono::steady_clock::now() < until) {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        result->packed = turns >= 3;
      },
      2);
  std::thread::id caller = std::this_thread::get_id();
  bool onCaller = true;
  PackedFile result = pool.Take(0, [&] {
    onCaller = onCaller && std::this_thread::get_id() == caller;
    ++turns;
  });
  EXPECT_TRUE(result.packed);
  EXPECT_GE(turns, 3);
  EXPECT_TRUE(onCaller);
}

// A job's failure reaches the caller when it takes that job, after every
// earlier result.
TEST(PackPoolTest, FailureArrivesAtItsTurn) {
  for (unsigned threads : {1u, 3u}) {
    SCOPED_TRACE(threads);
    PackPool pool(
        Jobs(std::vector<uint64_t>(40, 10)),
        [](const PackJob& job, PackedFile* result) {
          if (job.path == "job7" || job.path == "job9") throw std::runtime_error(job.path);
          result->packed = true;
        },
        threads);
    for (size_t i = 0; i < 7; ++i) EXPECT_TRUE(pool.Take(i).packed);
    try {
      pool.Take(7);
      ADD_FAILURE() << "job 7 did not fail";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "job7");
    }
  }
}

TEST(PackPoolTest, JobsAreTakenInOrderOnly) {
  PackPool pool(
      Jobs({1, 1, 1}), [](const PackJob&, PackedFile*) {}, 2);
  EXPECT_THROW(pool.Take(1), std::logic_error);
  pool.Take(0);
  EXPECT_THROW(pool.Take(0), std::logic_error);
  EXPECT_THROW(pool.Take(5), std::logic_error);
}

}  // namespace
}  // namespace qb

// The software rasteriser's threads get a core each, and only when there
// is exactly one core for each of them.
#include "frontend/RasterThreads.h"
#include "frontend/Window.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

TEST(RasterThreads, CoresAreGivenOnlyWhenEachThreadHasOneOfItsOwn) {
  const struct {
    std::vector<int> allowed;
    int threads;
    std::vector<int> cores;
  } cases[] = {
      {{6, 7}, 2, {6, 7}},        // the bench's two cores and two threads
      {{0, 1, 2, 3}, 4, {0, 1, 2, 3}},
      {{3}, 1, {3}},
      {{6, 7}, 3, {}},            // more threads than cores: they share anyway
      {{0, 1, 2, 3, 4, 5}, 2, {}},  // fewer: the kernel picks the cores
      {{6, 7}, 0, {}},
      {{}, 2, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(frontend::rasterThreadCores(c.allowed, c.threads), c.cores)
        << c.threads << " threads on " << c.allowed.size() << " cores";
  }
}

std::set<int> coresOf(int tid) {
  cpu_set_t mask;
  CPU_ZERO(&mask);
  std::set<int> cores;
  if (sched_getaffinity(tid, sizeof mask, &mask) != 0) return cores;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &mask)) cores.insert(cpu);
  }
  return cores;
}

// With two cores and two rasteriser threads, each thread runs on one core,
// not the same one, and the game's own thread may still run on both.
TEST(RasterThreads, TheWindowGivesEachRasteriserThreadACoreOfItsOwn) {
  const std::set<int> all = coresOf(0);
  if (all.size() < 2) GTEST_SKIP() << "this test needs two cores";
  cpu_set_t two;
  CPU_ZERO(&two);
  for (auto it = all.begin(); it != std::next(all.begin(), 2); ++it) CPU_SET(*it, &two);
  ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);
  const std::set<int> mine = coresOf(0);
  ::setenv("LP_NUM_THREADS", "2", 1);  // read when the GL starts, below
  std::string reason;
  if (!frontend::Window::displayAvailable(reason)) GTEST_SKIP() << "no window can be opened here: " << reason;
  frontend::Window window;
  frontend::WindowOptions options;
  options.frameCap = 0;
  std::string error;
  ASSERT_TRUE(window.open(options, error)) << error;

  std::vector<int> threads;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    if (name.rfind("llvmpipe-", 0) == 0) threads.push_back(std::stoi(task.path().filename().string()));
  }
  if (threads.empty()) GTEST_SKIP() << "the GL here is not llvmpipe";
  ASSERT_EQ(threads.size(), 2u);
  std::set<int> used;
  for (const int tid : threads) {
    const std::set<int> cores = coresOf(tid);
    ASSERT_EQ(cores.size(), 1u) << "a rasteriser thread may run on " << cores.size() << " cores";
    EXPECT_TRUE(mine.contains(*cores.begin())) << "a rasteriser thread was put on a core the process may not use";
    used.insert(*cores.begin());
  }
  EXPECT_EQ(used.size(), 2u) << "both rasteriser threads were put on one core";
  EXPECT_EQ(coresOf(0), mine) << "the game's own thread was pinned too";
}

}  // namespace

/*
 * Ties each worker thread of Mesa's llvmpipe rasteriser to a core of its own, on Linux only. The
 * threads are found by name among the process's tasks, then paired with the cores the caller may
 * run on. The result is the number of threads pinned, 0 where nothing applies.
 */
#include "frontend/RasterThreads.h"

#include "platform/log/Log.h"

#include <sched.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace frontend {

// Pairs up only when the counts are equal: 4 threads on 8 cores give an empty list, and the
// scheduler keeps placing them.
std::vector<int> rasterThreadCores(const std::vector<int>& allowed, int threads) {
  if (threads <= 0 || static_cast<std::size_t>(threads) != allowed.size()) return {};
  return allowed;
}

int pinRasterThreads(const std::string& renderer) {
#ifdef __linux__
  if (renderer.find("llvmpipe") == std::string::npos) return 0;
  cpu_set_t mask;
  CPU_ZERO(&mask);
  if (sched_getaffinity(0, sizeof mask, &mask) != 0) return 0;
  std::vector<int> allowed;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &mask)) allowed.push_back(cpu);
  }
  // The rasteriser's threads by their number, from their names.
  std::vector<std::pair<int, int>> threads;  // number, thread id
  // With the error code, a directory that cannot be opened yields no entries instead of throwing.
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    constexpr std::string_view prefix = "llvmpipe-";
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    int number = -1, tid = -1;
    const std::string id = task.path().filename().string();
    if (std::from_chars(name.data() + prefix.size(), name.data() + name.size(), number).ec != std::errc() ||
        std::from_chars(id.data(), id.data() + id.size(), tid).ec != std::errc()) {
      continue;
    }
    threads.emplace_back(number, tid);
  }
  // Cores were gathered in ascending order, so sorting by number puts threads 0 and 1 on cores 2
  // and 3 respectively when those are allowed.
  std::sort(threads.begin(), threads.end());
  const std::vector<int> cores = rasterThreadCores(allowed, static_cast<int>(threads.size()));
  int pinned = 0;
  for (std::size_t i = 0; i < cores.size(); ++i) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cores[i], &one);
    if (sched_setaffinity(threads[i].second, sizeof one, &one) == 0) ++pinned;
  }
  if (!threads.empty()) {
    s3d::log::debug("window: {} of the software rasteriser's {} threads kept on a core each", pinned, threads.size());
  }
  return pinned;
#else
  (void)renderer;
  return 0;
#endif
}

}  // namespace frontend

// The software rasteriser's threads, each kept on a core of its own.
// llvmpipe splits a frame's pixels among its threads and waits for the last
// one; left to the kernel, two of them were often queued on one core while
// the other core idled, which doubled that frame's time. Given a core each
// (of those the process may run on), they never share one. The game's own
// thread is left free to run on any of them.
#pragma once

#include <string>
#include <vector>

namespace frontend {

// The core for each of `threads` rasteriser threads among the cores the
// process may use: one each when there are as many threads as cores (as
// llvmpipe makes by default), and none otherwise: with more threads they
// share cores anyway, and with fewer the choice of cores is the kernel's,
// which may know that others run there (several programs, or tests side by
// side, each pinning to the same first cores would crowd them).
std::vector<int> rasterThreadCores(const std::vector<int>& allowed, int threads);

// Pins the threads named "llvmpipe-N" of this process as above, when the
// GL in use is llvmpipe (its renderer string says so). Answers how many it
// pinned; does nothing for another GL.
int pinRasterThreads(const std::string& renderer);

}  // namespace frontend

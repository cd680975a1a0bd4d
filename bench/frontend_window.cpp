// Figures of the desktop window, printed as text: the time from process
// start to the first presented frame of the board, the frame time (p50,
// p99) and frames per second of the board scene with shadows during a
// throw and the token's walk, the processor time per frame (all threads,
// and the game's own thread alone), the shadow map's size, the processor
// share of the idle main menu, and the peak resident memory of the run (and
// what of it was the libraries' pages).
//
//   xvfb-run -a -s '-screen 0 1280x720x24' build/bench/bench_frontend_window [frames]
//
// For one core: LP_NUM_THREADS=1 taskset -c 2 xvfb-run ... (llvmpipe's own
// threads otherwise spread over every core).
#include "board/BoardModel.h"
#include "engine/core/Engine.h"
#include "frontend/Window.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/math/Random.h"
#include "platform/physics/Camera.h"
#include "scenes/BoardSurface.h"
#include "scenes/SceneTable.h"

#include <SDL.h>

#include <malloc.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Seconds since this process was started, from the kernel's own record.
double secondsSinceProcessStart() {
  std::ifstream stat("/proc/self/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const auto close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::vector<std::string> fields;
  std::string field;
  for (std::size_t i = close + 2; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == ' ') {
      fields.push_back(field);
      field.clear();
    } else {
      field += text[i];
    }
  }
  // Field 22 of the file (index 19 after the name) is the start in ticks.
  if (fields.size() < 20) return -1;
  const double start = std::stod(fields[19]) / static_cast<double>(sysconf(_SC_CLK_TCK));
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  return static_cast<double>(now.tv_sec) + now.tv_nsec * 1e-9 - start;
}

void click(frontend::Window& window, s3d::Vec2 at) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = window.windowId();
  e.motion.x = static_cast<int>(at.x);
  e.motion.y = static_cast<int>(window.height() - at.y);
  SDL_PushEvent(&e);
  window.frame(1.0f / 60);
  e = {};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.windowID = window.windowId();
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = SDL_PRESSED;
  e.button.x = static_cast<int>(at.x);
  e.button.y = static_cast<int>(window.height() - at.y);
  SDL_PushEvent(&e);
  window.frame(1.0f / 60);
  e.type = SDL_MOUSEBUTTONUP;
  e.button.state = SDL_RELEASED;
  SDL_PushEvent(&e);
}

// The processor time this process has used so far, every thread's.
double processorSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// The processor time of the calling thread alone (the game's, without the
// rasteriser's threads).
double mainThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The resident memory now, from the kernel's summary of every mapping: the
// pages of files (the shared libraries, most of them llvmpipe's LLVM, which
// other programs on the machine may share) apart from the process's own.
struct Resident {
  double total = 0, files = 0, own = 0;  // MB
};
Resident residentNow() {
  std::ifstream rollup("/proc/self/smaps_rollup");
  std::string line;
  std::getline(rollup, line);  // the range the summary covers
  Resident r;
  double anonymous = 0, shmem = 0;
  std::string key, unit;
  double kb = 0;
  while (rollup >> key >> kb >> unit) {
    if (key == "Rss:") r.total = kb / 1024;
    if (key == "Anonymous:") anonymous = kb / 1024;
    if (key == "Pss_Shmem:") shmem = kb / 1024;
  }
  r.own = anonymous + shmem;
  r.files = r.total - r.own;
  return r;
}

// One frame of the timed run.
struct FrameRecord {
  int index = 0;
  double wall = 0, mainThread = 0, processor = 0;  // seconds
  bool drawn = false;
  frontend::RenderCounters paid;  // what the renderer did in it
};

frontend::RenderCounters difference(const frontend::RenderCounters& after, const frontend::RenderCounters& before) {
  frontend::RenderCounters d;
  d.programsLinked = after.programsLinked - before.programsLinked;
  d.meshesUploaded = after.meshesUploaded - before.meshesUploaded;
  d.texturesUploaded = after.texturesUploaded - before.texturesUploaded;
  d.shadowPasses = after.shadowPasses - before.shadowPasses;
  d.stillShadowPasses = after.stillShadowPasses - before.stillShadowPasses;
  return d;
}

// What a frame paid for, in words; the game thread's time against the run's
// usual share tells a compile on that thread (llvmpipe builds a shader
// variant on the first draw with new state) from a wait on the rasteriser.
std::string causeOf(const FrameRecord& r, double usualMainThread) {
  std::string cause;
  const auto add = [&cause](const std::string& what) { cause += (cause.empty() ? "" : ", ") + what; };
  if (!r.drawn) add("not drawn");
  if (r.paid.programsLinked) add(std::to_string(r.paid.programsLinked) + " program(s) linked");
  if (r.paid.meshesUploaded) add(std::to_string(r.paid.meshesUploaded) + " mesh(es) uploaded");
  if (r.paid.texturesUploaded) add(std::to_string(r.paid.texturesUploaded) + " texture(s) uploaded");
  if (r.paid.stillShadowPasses) add("still casters' map drawn");
  if (r.paid.shadowPasses) add("shadow map drawn");
  if (r.mainThread > usualMainThread * 2 + 0.002) add("game thread busy");
  // Two rasteriser threads keep two cores busy while they draw; a frame
  // that kept little more than one busy waited on a thread that did not run.
  if (r.processor < r.wall * 1.2) add("under 1.2 cores busy on the average");
  return cause.empty() ? "nothing of note" : cause;
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const auto i = static_cast<std::size_t>(std::min<double>(static_cast<double>(v.size() - 1), p * static_cast<double>(v.size() - 1) + 0.5));
  return v[i];
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(60, std::atoi(argv[1])) : 600;
  std::string reason;
  if (!frontend::Window::displayAvailable(reason)) {
    std::printf("bench_frontend_window: %s; run it under xvfb-run -a -s '-screen 0 1280x720x24'\n", reason.c_str());
    return 2;
  }
  scenes::registerAll();
  s3d::Random::seed(3);
  frontend::WindowOptions options;
  options.frameCap = 0;  // as fast as it goes
  options.prepaint.push_back(scenes::board::boardSlabMesh());  // as the program does
  frontend::Window window;
  std::string error;
  if (!window.open(options, error)) {
    std::printf("bench_frontend_window: %s\n", error.c_str());
    return 1;
  }
  // Another scene for comparison: S3D_BENCH_SCENE=Demo.
  const char* other = std::getenv("S3D_BENCH_SCENE");
  const double opened = secondsSinceProcessStart();
  s3d::SceneManager::loadScene(other && *other ? other : "boardGame");
  s3d::Engine::get().frame(0);
  window.frame(1.0f / 60);  // the first presented frame of the board
  const double firstFrame = secondsSinceProcessStart();

  for (int i = 0; i < 30; ++i) window.frame(1.0f / 60);  // warm up: every mesh uploaded
  if (const s3d::Camera* camera = s3d::Camera::main()) {
    const s3d::Vec3 screen = camera->worldToScreenPoint(boardModel::positionOf(45));
    click(window, {screen.x, screen.y});
  }

  // The throw, the die's rest and the walk, each frame timed on the wall
  // clock (the game still advances by 1/60 s so every run is the same),
  // with what it cost the game's thread and the whole process and what the
  // renderer paid for in it, so that the slowest can be told apart.
  std::vector<double> times;
  std::vector<FrameRecord> records;
  times.reserve(static_cast<std::size_t>(frames));
  records.reserve(static_cast<std::size_t>(frames));
  const double processorBefore = processorSeconds();
  const double mainBefore = mainThreadSeconds();
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < frames; ++i) {
    FrameRecord record;
    record.index = i;
    const frontend::RenderCounters countersBefore = window.renderCounters();
    const std::int64_t presentedBefore = window.presentedFrames();
    const double processor0 = processorSeconds(), main0 = mainThreadSeconds();
    const Clock::time_point t0 = Clock::now();
    if (!window.frame(1.0f / 60)) break;
    record.wall = std::chrono::duration<double>(Clock::now() - t0).count();
    record.mainThread = mainThreadSeconds() - main0;
    record.processor = processorSeconds() - processor0;
    record.drawn = window.presentedFrames() != presentedBefore;
    record.paid = difference(window.renderCounters(), countersBefore);
    times.push_back(record.wall);
    records.push_back(record);
  }
  const double total = std::chrono::duration<double>(Clock::now() - start).count();
  const double processor = processorSeconds() - processorBefore;
  const double mainThread = mainThreadSeconds() - mainBefore;

  const int shadowWidth = window.shadowMapWidth(), shadowHeight = window.shadowMapHeight();
  rusage afterBoard{};
  getrusage(RUSAGE_SELF, &afterBoard);
  const Resident board = residentNow();
  // The mappings and the heap's arenas at that moment, for a closer look:
  // S3D_BENCH_MEMORY=PREFIX writes PREFIX.smaps and PREFIX.malloc.xml.
  if (const char* prefix = std::getenv("S3D_BENCH_MEMORY"); prefix && *prefix) {
    std::ifstream in("/proc/self/smaps");
    std::ofstream(std::string(prefix) + ".smaps") << in.rdbuf();
    if (FILE* out = std::fopen((std::string(prefix) + ".malloc.xml").c_str(), "w")) {
      malloc_info(0, out);
      std::fclose(out);
    }
  }

  // The main menu left alone, on the window's own clock as the program runs
  // it: a second to settle, then the processor time over three seconds of
  // wall time, every thread's, against one core.
  s3d::SceneManager::loadScene("StartGame");
  const auto runFor = [&](double seconds) {
    const Clock::time_point until = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    while (Clock::now() < until && window.frame()) {
    }
  };
  runFor(1.0);
  const std::int64_t idleFramesBefore = s3d::Engine::get().frameCount();
  const std::int64_t idlePresentedBefore = window.presentedFrames();
  const double idleProcessorBefore = processorSeconds();
  const Clock::time_point idleStart = Clock::now();
  runFor(3.0);
  const double idleWall = std::chrono::duration<double>(Clock::now() - idleStart).count();
  const double idleProcessor = processorSeconds() - idleProcessorBefore;
  const std::int64_t idleFrames = s3d::Engine::get().frameCount() - idleFramesBefore;
  const std::int64_t idlePresented = window.presentedFrames() - idlePresentedBefore;

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const char* threads = std::getenv("LP_NUM_THREADS");
  std::printf("board scene %dx%d, shadows on, %zu frames of a throw and a walk (llvmpipe threads: %s)\n",
              window.width(), window.height(), times.size(), threads ? threads : "default");
  std::printf("  frames per second   %.1f\n", static_cast<double>(times.size()) / total);
  std::printf("  frame time p50      %.2f ms\n", percentile(times, 0.5) * 1000);
  std::printf("  frame time p99      %.2f ms\n", percentile(times, 0.99) * 1000);
  // The process's own processor time (all its threads, llvmpipe's included):
  // on a machine others are using too it moves far less than the wall clock.
  std::printf("  processor per frame %.2f ms\n", times.empty() ? 0.0 : processor * 1000 / static_cast<double>(times.size()));
  std::printf("  main thread per frame %.2f ms\n", times.empty() ? 0.0 : mainThread * 1000 / static_cast<double>(times.size()));
  std::printf("  start to first frame %.3f s (process start to the board's first presented frame; "
              "the window, GL context, shaders and fonts ready at %.3f s)\n",
              firstFrame, opened);
  std::printf("  shadow map          %dx%d\n", shadowWidth, shadowHeight);
  {
    std::vector<double> mainTimes;
    for (const FrameRecord& r : records) mainTimes.push_back(r.mainThread);
    const double usualMain = percentile(mainTimes, 0.5);
    std::vector<FrameRecord> slowest = records;
    std::sort(slowest.begin(), slowest.end(), [](const FrameRecord& a, const FrameRecord& b) { return a.wall > b.wall; });
    slowest.resize(std::min<std::size_t>(slowest.size(), 10));
    std::printf("  slowest frames (index: wall, game thread, all threads; what it paid for; the game thread's median %.2f ms)\n",
                usualMain * 1000);
    for (const FrameRecord& r : slowest) {
      std::printf("    %4d: %6.2f ms, %6.2f ms, %6.2f ms; %s\n", r.index, r.wall * 1000, r.mainThread * 1000,
                  r.processor * 1000, causeOf(r, usualMain).c_str());
    }
  }
  // Every frame, for a closer look: S3D_BENCH_FRAME_LOG=FILE.
  if (const char* log = std::getenv("S3D_BENCH_FRAME_LOG"); log && *log) {
    std::ofstream out(log);
    out << "index,wall_ms,game_thread_ms,all_threads_ms,drawn,programs,meshes,textures,shadow,still\n";
    for (const FrameRecord& r : records) {
      out << r.index << ',' << r.wall * 1000 << ',' << r.mainThread * 1000 << ',' << r.processor * 1000 << ','
          << r.drawn << ',' << r.paid.programsLinked << ',' << r.paid.meshesUploaded << ',' << r.paid.texturesUploaded
          << ',' << r.paid.shadowPasses << ',' << r.paid.stillShadowPasses << '\n';
    }
  }
  std::printf("idle main menu, %.1f s on the wall clock: %lld game frames, %lld drawn\n", idleWall,
              static_cast<long long>(idleFrames), static_cast<long long>(idlePresented));
  std::printf("  processor           %.1f %% of a core\n", idleWall > 0 ? idleProcessor * 100 / idleWall : 0.0);
  std::printf("peak resident memory  %.1f MB (%.1f MB by the end of the board's frames)\n",
              static_cast<double>(usage.ru_maxrss) / 1024.0, static_cast<double>(afterBoard.ru_maxrss) / 1024.0);
  std::printf("  after the board's frames %.1f MB resident: %.1f MB of files (the libraries), %.1f MB its own\n",
              board.total, board.files, board.own);
  window.close();
  return 0;
}

// A small stand-in for libFuzzer, built with the project's own compiler:
// it replays every file of the corpus folders given on the command line
// through LLVMFuzzerTestOneInput, then feeds it mutations of them (bit and
// byte changes, inserted tokens, cut and repeated ranges, splices of two
// entries, deep nesting) until a number of runs or a time budget is spent.
// The targets keep libFuzzer's entry point, so the same sources also build
// with clang's -fsanitize=fuzzer where that is at hand.
//
//   fuzz_x [-runs=N] [-max_total_time=SECONDS] [-seed=N] [-max_len=BYTES] [-stack_kib=N] CORPUS_DIR...
//
// The inputs run on a thread with a small stack (1 MiB unless -stack_kib
// says otherwise, as small as a worker thread's might be), so a reader that
// recurses once per level of a deep text fails here rather than passing on
// the main thread's larger stack.
//
// A crash (a sanitizer report, a signal, an abort from a target's check)
// first writes the input that caused it to crash-<seed>-<run> in the working
// folder, so it can be replayed: fuzz_x crash-... (a file instead of a folder).
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" __attribute__((weak)) void __sanitizer_set_death_callback(void (*callback)());

namespace {

// The input being run, for the crash file. Written before every run.
std::vector<std::uint8_t> gCurrent;
char gCrashName[128] = "crash";

void saveCurrent() {
  const int fd = ::open(gCrashName, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  std::size_t done = 0;
  while (done < gCurrent.size()) {
    const ssize_t n = ::write(fd, gCurrent.data() + done, gCurrent.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  const char note[] = "fuzz: the failing input is in ";
  (void)!::write(2, note, sizeof note - 1);
  (void)!::write(2, gCrashName, std::strlen(gCrashName));
  (void)!::write(2, "\n", 1);
}

void onSignal(int signal) {
  saveCurrent();
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

std::vector<std::uint8_t> readFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Tokens that matter to the JSON and XML readers.
const std::vector<std::string> kTokens = {
    "{", "}", "[", "]", "\"", ":", ",", "\\", "\\u", "\\u0000", "\\ud800", "null", "true", "false", "-0", "1e999",
    "9223372036854775808", "-2147483649", "0.5", "\"userName\"", "\"cmData\"", "\"userLvlData\"", "<", ">", "</",
    "/>", "<?xml version=\"1.0\" encoding=\"utf-16\"?>", "<GameData>", "</GameData>", "<volumeOn>", "</volumeOn>",
    "<isFeedBackDone>", "&amp;", "&#x0;", "&#xD800;", "&#1114112;", "<![CDATA[", "]]>", "<!--", "-->",
    " xmlns=\"urn:x\"", " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"", "\xEF\xBB\xBF", "\xFF\xFE", "\xC0",
    "\xED\xA0\x80"};

class Mutator {
 public:
  explicit Mutator(std::uint32_t seed) : random_(seed) {}

  std::vector<std::uint8_t> mutate(std::vector<std::uint8_t> input, const std::vector<std::vector<std::uint8_t>>& corpus,
                                   std::size_t maxLen) {
    const int steps = 1 + static_cast<int>(below(4));
    for (int i = 0; i < steps; ++i) step(input, corpus);
    // Deep nesting is rare among random edits; make it now and then on purpose.
    if (below(64) == 0) nest(input);
    if (input.size() > maxLen && below(16) != 0) input.resize(maxLen);
    return input;
  }

 private:
  std::size_t below(std::size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }

  void step(std::vector<std::uint8_t>& input, const std::vector<std::vector<std::uint8_t>>& corpus) {
    const std::size_t at = below(input.size() + 1);
    switch (below(8)) {
      case 0:  // flip a bit
        if (!input.empty()) input[below(input.size())] ^= static_cast<std::uint8_t>(1u << below(8));
        break;
      case 1:  // any byte
        if (!input.empty()) input[below(input.size())] = static_cast<std::uint8_t>(below(256));
        break;
      case 2:  // insert a byte
        input.insert(input.begin() + static_cast<std::ptrdiff_t>(at), static_cast<std::uint8_t>(below(256)));
        break;
      case 3: {  // cut a range
        if (input.empty()) break;
        const std::size_t from = below(input.size());
        const std::size_t length = 1 + below(std::min<std::size_t>(input.size() - from, 16));
        input.erase(input.begin() + static_cast<std::ptrdiff_t>(from),
                    input.begin() + static_cast<std::ptrdiff_t>(from + length));
        break;
      }
      case 4: {  // repeat a range
        if (input.empty()) break;
        const std::size_t from = below(input.size());
        const std::size_t length = 1 + below(std::min<std::size_t>(input.size() - from, 32));
        std::vector<std::uint8_t> range(input.begin() + static_cast<std::ptrdiff_t>(from),
                                        input.begin() + static_cast<std::ptrdiff_t>(from + length));
        const std::size_t times = 1 + below(8);
        for (std::size_t t = 0; t < times; ++t) input.insert(input.begin() + static_cast<std::ptrdiff_t>(at), range.begin(), range.end());
        break;
      }
      case 5:
      case 6: {  // a token
        const std::string& token = kTokens[below(kTokens.size())];
        input.insert(input.begin() + static_cast<std::ptrdiff_t>(at), token.begin(), token.end());
        break;
      }
      default: {  // splice in part of another entry
        if (corpus.empty()) break;
        const auto& other = corpus[below(corpus.size())];
        if (other.empty()) break;
        const std::size_t from = below(other.size());
        const std::size_t length = 1 + below(other.size() - from);
        input.insert(input.begin() + static_cast<std::ptrdiff_t>(at), other.begin() + static_cast<std::ptrdiff_t>(from),
                     other.begin() + static_cast<std::ptrdiff_t>(from + length));
        break;
      }
    }
  }

  void nest(std::vector<std::uint8_t>& input) {
    static const std::pair<std::string, std::string> kWraps[] = {{"[", "]"}, {"{\"a\":", "}"}, {"<x>", "</x>"}};
    const auto& [open, close] = kWraps[below(3)];
    const std::size_t depth = 32 + below(40000);
    std::vector<std::uint8_t> out;
    out.reserve(input.size() + depth * (open.size() + close.size()));
    for (std::size_t i = 0; i < depth; ++i) out.insert(out.end(), open.begin(), open.end());
    out.insert(out.end(), input.begin(), input.end());
    if (below(2) == 0) {
      for (std::size_t i = 0; i < depth; ++i) out.insert(out.end(), close.begin(), close.end());
    }
    input = std::move(out);
  }

  std::mt19937 random_;
};

bool readNumber(std::string_view arg, std::string_view name, unsigned long long& out) {
  if (arg.substr(0, name.size()) != name) return false;
  out = std::strtoull(std::string(arg.substr(name.size())).c_str(), nullptr, 10);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (LLVMFuzzerInitialize != nullptr) LLVMFuzzerInitialize(&argc, &argv);
  unsigned long long runs = 100000;
  unsigned long long seconds = 5;
  unsigned long long seed = 1;
  unsigned long long maxLen = 4096;
  unsigned long long stackKib = 1024;
  std::vector<std::filesystem::path> inputs;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (readNumber(arg, "-runs=", runs) || readNumber(arg, "-max_total_time=", seconds) ||
        readNumber(arg, "-seed=", seed) || readNumber(arg, "-max_len=", maxLen) ||
        readNumber(arg, "-stack_kib=", stackKib)) {
      continue;
    }
    if (!arg.empty() && arg.front() == '-') {
      std::fprintf(stderr, "fuzz: unknown option %s\n", argv[i]);
      return 2;
    }
    inputs.emplace_back(arg);
  }

  std::vector<std::vector<std::uint8_t>> corpus;
  for (const auto& input : inputs) {
    std::error_code error;
    if (std::filesystem::is_directory(input, error)) {
      std::vector<std::filesystem::path> files;
      for (const auto& entry : std::filesystem::directory_iterator(input, error)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
      }
      std::sort(files.begin(), files.end());  // the same order every run
      for (const auto& file : files) corpus.push_back(readFile(file));
    } else if (std::filesystem::is_regular_file(input, error)) {
      corpus.push_back(readFile(input));
    } else {
      std::fprintf(stderr, "fuzz: no corpus at %s\n", input.c_str());
      return 2;
    }
  }
  if (corpus.empty()) corpus.emplace_back();

  if (__sanitizer_set_death_callback != nullptr) __sanitizer_set_death_callback(saveCurrent);
  unsigned long long done = 0;
  auto loop = [&] {
    // Under a sanitizer, its own handlers (on their own stack) report a
    // crash and call saveCurrent. Elsewhere ours do, on a stack of their
    // own, so that a stack overflow still writes the input.
    static std::vector<char> signalStack(1 << 16);
    if (__sanitizer_set_death_callback == nullptr) {
      stack_t alternate{};
      alternate.ss_sp = signalStack.data();
      alternate.ss_size = signalStack.size();
      ::sigaltstack(&alternate, nullptr);
      struct sigaction action {};
      action.sa_handler = onSignal;
      action.sa_flags = SA_ONSTACK;
      sigemptyset(&action.sa_mask);
      for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) ::sigaction(signal, &action, nullptr);
    } else {
      // A failed check aborts, which the sanitizer does not report by default.
      struct sigaction action {};
      action.sa_handler = onSignal;
      sigemptyset(&action.sa_mask);
      ::sigaction(SIGABRT, &action, nullptr);
    }

    auto run = [&](std::vector<std::uint8_t> input, unsigned long long number) {
      std::snprintf(gCrashName, sizeof gCrashName, "crash-%llu-%llu", seed, number);
      gCurrent = std::move(input);
      LLVMFuzzerTestOneInput(gCurrent.data(), gCurrent.size());
    };

    for (const auto& entry : corpus) run(entry, done++);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    Mutator mutator(static_cast<std::uint32_t>(seed));
    std::mt19937 pick(static_cast<std::uint32_t>(seed) * 2654435761u);
    while (done < runs && std::chrono::steady_clock::now() < deadline) {
      const auto& base = corpus[std::uniform_int_distribution<std::size_t>(0, corpus.size() - 1)(pick)];
      run(mutator.mutate(base, corpus, maxLen), done++);
    }
    std::printf("fuzz: %llu inputs (%zu from the corpus), seed %llu, no failure\n", done, corpus.size(), seed);
  };
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, static_cast<std::size_t>(std::max(stackKib, 256ULL)) * 1024);
  pthread_t thread;
  auto body = [](void* arg) -> void* {
    (*static_cast<decltype(loop)*>(arg))();
    return nullptr;
  };
  if (pthread_create(&thread, &attributes, body, &loop) != 0) {
    std::fprintf(stderr, "fuzz: cannot start the fuzzing thread\n");
    return 2;
  }
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
  return 0;
}

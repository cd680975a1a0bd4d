// Device services: which addresses may be opened and how (one argument, no
// shell, no zombie left), the reachability override, the quit flag, the
// application identifier and the keep-awake flag.
#include "engine/device/DeviceControl.h"
#include "engine/log/LogCapture.h"
#include "platform/device/Device.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace s3d {
namespace {

namespace fs = std::filesystem;

// Puts the process back as it was: no opener, no override, no quit request.
class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override { resetAll(); }
  void TearDown() override { resetAll(); }
  static void resetAll() {
    device::resetUrlOpener();
    device::setReachabilityOverride(std::nullopt);
    device::setApplicationIdentifier("com.orvek.snakes3d");
    device::clearQuitRequest();
    Device::setKeepScreenAwake(false);
  }
};

struct UrlCase {
  const char* url;
  bool accepted;
};

const std::vector<UrlCase> kUrls = {
    {"http://example.com", true},
    {"https://example.com/store/apps/details?id=com.orvek.snakes3d", true},
    {"HTTPS://EXAMPLE.COM/", true},
    {"Http://example.com:8080/path#frag", true},
    {"https://user:pw@example.com/", true},
    {"https://[::1]:443/x", true},
    {"https://x.y/;rm -rf", false},  // the space, not the semicolon
    {"https://x.y/;rm${IFS}-rf~/`id`$(id)|&'\"<>", true},
    {"https://x.y/ünï", true},
    {"ftp://example.com/file", false},
    {"file:///etc/passwd", false},
    {"javascript:alert(1)", false},
    {"mailto:someone@example.com", false},
    {"http://", false},
    {"https:///path", false},
    {"https://?q", false},
    {"https://user@/", false},
    {"https://example.com:80a/", false},
    {"https://[::1/", false},
    {"http:example.com", false},
    {"example.com", false},
    {"", false},
    {"http://exa mple.com", false},
    {" https://example.com", false},
    {"https://example.com/\n", false},
    {"https://example.com/\r\nX-Injected: 1", false},
    {"https://example.com/\t", false},
    {"https://example.com/\x7f", false},
    {"-https://example.com", false},
};

TEST_F(DeviceTest, AcceptsOnlyWebAddresses) {
  for (const UrlCase& c : kUrls) {
    std::string reason;
    EXPECT_EQ(device::isOpenableUrl(c.url, &reason), c.accepted) << "'" << c.url << "' " << reason;
    if (!c.accepted) {
      EXPECT_FALSE(reason.empty()) << c.url;
    }
  }
  EXPECT_FALSE(device::isOpenableUrl("https://example.com/" + std::string(9000, 'a')));
}

TEST_F(DeviceTest, TheOpenerReceivesAcceptedAddressesWhole) {
  std::vector<std::string> opened;
  device::setUrlOpener([&](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  log::LogCapture capture;
  std::vector<std::string> expected;
  for (const UrlCase& c : kUrls) {
    EXPECT_EQ(Device::openUrl(c.url), c.accepted) << c.url;
    if (c.accepted) expected.emplace_back(c.url);
  }
  EXPECT_EQ(opened, expected);
  EXPECT_TRUE(capture.contains("device: refused to open 'javascript:alert(1)'"));
  // A refused address reaches the log with its controls escaped: no forged lines.
  EXPECT_TRUE(capture.contains("\\x0d\\x0aX-Injected: 1"));
  for (const auto& line : capture.lines()) EXPECT_EQ(line.text.find('\n'), std::string::npos) << line.text;
}

TEST_F(DeviceTest, TheOpenersAnswerIsOpenUrlsAnswer) {
  device::setUrlOpener([](const std::string&) { return false; });
  EXPECT_FALSE(Device::openUrl("https://example.com"));
  device::setUrlOpener(nullptr);  // an empty opener means the default again
  device::setUrlOpener([](const std::string&) { return true; });
  EXPECT_TRUE(Device::openUrl("https://example.com"));
}

// Points PATH at a folder for the life of the guard.
class PathGuard {
 public:
  explicit PathGuard(const std::string& path) {
    const char* before = std::getenv("PATH");
    if (before != nullptr) saved_ = before;
    ::setenv("PATH", path.c_str(), 1);
  }
  ~PathGuard() {
    if (saved_) {
      ::setenv("PATH", saved_->c_str(), 1);
    } else {
      ::unsetenv("PATH");
    }
  }

 private:
  std::optional<std::string> saved_;
};

using testing::TempDir;

// True while some child of this process has ended but is not yet reaped.
bool zombieChildExists() {
  siginfo_t info{};
  info.si_pid = 0;
  // WNOWAIT: look without reaping, so the test does not do the reaper's job.
  if (waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) != 0) return false;  // ECHILD: no children
  return info.si_pid != 0;
}

TEST_F(DeviceTest, StartsXdgOpenWithTheAddressAsOneArgumentAndReapsIt) {
  TempDir temp;
  const fs::path& dir = temp.path();
  ASSERT_FALSE(dir.empty());
  fs::path out = dir / "argv.txt";
  fs::path fake = dir / "xdg-open";
  {
    // Writes its argument count and arguments, one per line, then exits.
    std::ofstream script(fake);
    script << "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '" << out.string()
           << ".tmp'\nmv '" << out.string() << ".tmp' '" << out.string() << "'\n";
  }
  fs::permissions(fake, fs::perms::owner_all);
  const std::string url = "https://x.y/;rm${IFS}-rf~/`touch${IFS}pwned`$(touch${IFS}pwned)|&'\"<>*?";
  {
    // Our folder first, so its xdg-open is the one found.
    PathGuard path(dir.string() + ":/usr/bin:/bin");
    ASSERT_TRUE(Device::openUrl(url));
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!fs::exists(out) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(fs::exists(out));
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "1\n" + url + "\n");
  EXPECT_FALSE(fs::exists("pwned"));
  EXPECT_FALSE(fs::exists(dir / "pwned"));

  // The reaper thread collects the child; no zombie stays behind.
  while (zombieChildExists() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_FALSE(zombieChildExists());
}

TEST_F(DeviceTest, AMissingBrowserIsLoggedAndAnswersFalse) {
  TempDir temp;
  const fs::path& dir = temp.path();
  ASSERT_FALSE(dir.empty());
  log::LogCapture capture;
  bool opened = true;
  {
    PathGuard path(dir.string());  // an empty folder: no xdg-open anywhere
    opened = Device::openUrl("https://example.com");
  }
  EXPECT_FALSE(opened);
  EXPECT_TRUE(capture.contains("device: could not start xdg-open"));
}

TEST_F(DeviceTest, ReachabilityCanBeForced) {
  Reachability probed = device::probeReachability();
  EXPECT_TRUE(probed == Reachability::NotReachable || probed == Reachability::ViaLocalAreaNetwork);
  EXPECT_EQ(Device::reachability(), probed);
  for (Reachability forced :
       {Reachability::NotReachable, Reachability::ViaCarrierDataNetwork, Reachability::ViaLocalAreaNetwork}) {
    device::setReachabilityOverride(forced);
    EXPECT_EQ(Device::reachability(), forced);
  }
  device::setReachabilityOverride(std::nullopt);
  EXPECT_EQ(Device::reachability(), probed);
}

TEST_F(DeviceTest, QuitIsAFlagTheLoopReads) {
  EXPECT_FALSE(Device::quitRequested());
  log::LogCapture capture;
  Device::quit();
  Device::quit();
  EXPECT_TRUE(Device::quitRequested());
  EXPECT_EQ(capture.count("quit requested"), 1);
  device::clearQuitRequest();
  EXPECT_FALSE(Device::quitRequested());
}

// What keep-awake does is the window's: tests/frontend/window_input_test.cpp.
TEST_F(DeviceTest, ApplicationIdentifier) {
  EXPECT_EQ(Device::applicationIdentifier(), "com.orvek.snakes3d");
  device::setApplicationIdentifier("com.example.other");
  EXPECT_EQ(Device::applicationIdentifier(), "com.example.other");
}

}  // namespace
}  // namespace s3d

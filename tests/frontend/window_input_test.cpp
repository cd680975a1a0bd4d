// The window's mouse buttons as the game sees them, recordings that name a
// button no mouse has, and the display kept awake while the game asks.
#include "frontend/InputEvents.h"
#include "frontend/Window.h"
#include "engine/log/LogCapture.h"
#include "platform/core/GameObject.h"
#include "platform/core/Script.h"
#include "platform/device/Device.h"
#include "platform/input/Input.h"
#include "support/EngineTest.h"
#include "support/TempDir.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <map>

namespace s3d {
namespace {

// Notes which buttons went down on each frame.
class ButtonWatch : public Script {
 public:
  explicit ButtonWatch(GameObject& owner) : Script(owner) {}
  std::array<int, 3> downs{0, 0, 0};

 protected:
  void update() override {
    for (int b = 0; b < 3; ++b) downs[static_cast<std::size_t>(b)] += Input::getMouseButtonDown(b) ? 1 : 0;
  }
};

class WindowInputTest : public testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    std::string reason;
    if (!frontend::Window::displayAvailable(reason)) GTEST_SKIP() << "no window can be opened here: " << reason;
    Device::setKeepScreenAwake(false);
    frontend::WindowOptions options;
    options.frameCap = 0;
    std::string error;
    ASSERT_TRUE(window.open(options, error)) << error;
  }
  void TearDown() override {
    window.close();
    Device::setKeepScreenAwake(false);
    EngineTest::TearDown();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) ASSERT_TRUE(window.frame(1.0f / 60));
  }
  void press(Uint8 sdlButton) {
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
      SDL_Event e{};
      e.type = type;
      e.button.windowID = window.windowId();
      e.button.button = sdlButton;
      e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
      e.button.clicks = 1;
      e.button.x = 100;
      e.button.y = 100;
      ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
      frames(1);
    }
  }

  frontend::Window window;
};

TEST_F(WindowInputTest, EachMouseButtonReachesTheGameAsItsOwn) {
  ButtonWatch& watch = createObject("watch").addComponent<ButtonWatch>();
  frames(1);
  struct Case {
    Uint8 sdl;
    std::array<int, 3> downs;  // primary, secondary, middle
  };
  for (const Case& c : {Case{SDL_BUTTON_LEFT, {1, 0, 0}}, Case{SDL_BUTTON_RIGHT, {0, 1, 0}},
                        Case{SDL_BUTTON_MIDDLE, {0, 0, 1}}}) {
    SCOPED_TRACE(static_cast<int>(c.sdl));
    watch.downs = {0, 0, 0};
    press(c.sdl);
    EXPECT_EQ(watch.downs, c.downs);
  }
}

TEST_F(WindowInputTest, TheScreenSaverIsHeldOffOnlyWhileTheGameAsks) {
  frames(1);
  EXPECT_EQ(SDL_IsScreenSaverEnabled(), SDL_TRUE) << "nobody asked: the screen saver may run";
  Device::setKeepScreenAwake(true);
  frames(1);
  EXPECT_EQ(SDL_IsScreenSaverEnabled(), SDL_FALSE);
  frames(2);
  EXPECT_EQ(SDL_IsScreenSaverEnabled(), SDL_FALSE) << "held for as long as it is asked for";
  Device::setKeepScreenAwake(false);
  frames(1);
  EXPECT_EQ(SDL_IsScreenSaverEnabled(), SDL_TRUE);
}

// SDL holds the screen saver off whenever its video starts; a window opened
// again follows the game's wish from its first frame, either way.
TEST_F(WindowInputTest, AWindowOpenedAgainFollowsTheWishFromItsFirstFrame) {
  const auto reopen = [&] {
    window.close();
    frontend::WindowOptions options;
    options.frameCap = 0;
    std::string error;
    ASSERT_TRUE(window.open(options, error)) << error;
  };
  frames(1);
  ASSERT_EQ(SDL_IsScreenSaverEnabled(), SDL_TRUE);
  reopen();
  frames(1);
  EXPECT_EQ(SDL_IsScreenSaverEnabled(), SDL_TRUE) << "not asked for: the saver runs again";
  Device::setKeepScreenAwake(true);
  reopen();
  EXPECT_EQ(SDL_IsScreenSaverEnabled(), SDL_FALSE);
  frames(1);
  EXPECT_EQ(SDL_IsScreenSaverEnabled(), SDL_FALSE);
}

// A recording's button lines: the three buttons a mouse has, and nothing
// else, so a recording made for another program is refused line by line
// instead of pressing a button that does not exist.
TEST(InputRecordingButtons, OnlyTheThreeMouseButtonsAreRead) {
  struct Case {
    const char* line;
    bool read;
  };
  for (const Case& c : {Case{"down 0", true}, Case{"up 1", true}, Case{"down 2", true}, Case{"down 3", false},
                        Case{"up 7", false}, Case{"down -1", false}, Case{"down", false}, Case{"down 1 1", false},
                        Case{"down x", false}}) {
    frontend::InputEvent e;
    EXPECT_EQ(frontend::parseEvent(c.line, e), c.read) << c.line;
  }

  testing::TempDir dir;
  ASSERT_TRUE(dir.made());
  const std::string path = (dir.path() / "clicks.input").string();
  {
    frontend::InputRecorder recorder;
    ASSERT_TRUE(recorder.open(path));
    frontend::InputEvent down;
    down.kind = frontend::InputEvent::Kind::Down;
    down.button = 1;
    recorder.frame(1, 1.0f / 60, {down});
  }
  std::ofstream(path, std::ios::app) << "frame 2 0.0166666675\ndown 5\nup 1\n";
  log::LogCapture capture;
  std::map<std::int64_t, frontend::RecordedFrame> frames;
  ASSERT_TRUE(frontend::readRecording(path, frames));
  ASSERT_EQ(frames.count(2), 1u);
  ASSERT_EQ(frames[2].events.size(), 1u) << "the unknown button is not replayed";
  EXPECT_EQ(frames[2].events[0].kind, frontend::InputEvent::Kind::Up);
  ASSERT_EQ(frames[1].events.size(), 1u);
  EXPECT_EQ(frames[1].events[0].button, 1) << "the secondary button replays as itself";
  EXPECT_EQ(capture.count("clicks.input"), 1) << "the refused line is named once";
}

}  // namespace
}  // namespace s3d

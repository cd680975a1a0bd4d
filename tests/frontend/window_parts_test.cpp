// The window's parts as data, without a GL context: its command line,
// input recordings, icon names and picture levels.
#include "frontend/Image.h"
#include "frontend/InputEvents.h"
#include "frontend/UiDraw.h"
#include "frontend/WindowOptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <set>

using namespace frontend;
using s3d::Vec3;
using s3d::Vec4;

TEST(WindowOptions, SizesParseOrAreRefused) {
  const struct {
    const char* text;
    bool ok;
    int w, h;
  } cases[] = {
      {"1280x720", true, 1280, 720}, {"800X450", true, 800, 450}, {"1280", false, 0, 0},
      {"x720", false, 0, 0},         {"12x7", false, 0, 0},       {"1280x720x3", false, 0, 0},
      {"-800x450", false, 0, 0},     {"800x", false, 0, 0},       {"99999x99999", false, 0, 0},
  };
  for (const auto& c : cases) {
    int w = -1, h = -1;
    EXPECT_EQ(parseSize(c.text, w, h), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(w, c.w);
      EXPECT_EQ(h, c.h);
    } else {
      EXPECT_EQ(w, -1) << "a refused size must leave the values alone";
    }
  }
}

TEST(InputRecording, EventsRoundTripAndBadLinesAreSkipped) {
  std::vector<InputEvent> events(6);
  events[0].kind = InputEvent::Kind::Move;
  events[0].position = {640.5f, 12.25f};
  events[1].kind = InputEvent::Kind::Down;
  events[2].kind = InputEvent::Kind::Up;
  events[2].button = 1;
  events[3].kind = InputEvent::Kind::KeyDown;
  events[3].key = s3d::Key::Escape;
  events[4].kind = InputEvent::Kind::KeyUp;
  events[4].key = s3d::Key::Space;
  events[5].kind = InputEvent::Kind::Text;
  events[5].text = "a b\nč";
  for (const InputEvent& e : events) {
    InputEvent back;
    ASSERT_TRUE(parseEvent(formatEvent(e), back)) << formatEvent(e);
    EXPECT_EQ(back, e) << formatEvent(e);
  }
  for (const char* bad : {"", "jump 1", "down 7", "move 1", "key-down f13", "text 0g", "text abc", "down 0 extra"}) {
    InputEvent e;
    EXPECT_FALSE(parseEvent(bad, e)) << bad;
  }

  const auto path = std::filesystem::temp_directory_path() / ("s3d-input-" + std::to_string(::getpid()) + ".txt");
  {
    InputRecorder recorder;
    ASSERT_TRUE(recorder.open(path.string()));
    recorder.frame(3, 0.016f, {events[0], events[1]});
    recorder.frame(4, 0.02f, {});
  }
  {
    std::ofstream extra(path, std::ios::app);
    extra << "garbage here\nframe 5 0.5\ndown 9\nup 0\n";
  }
  std::map<std::int64_t, RecordedFrame> frames;
  ASSERT_TRUE(readRecording(path.string(), frames));
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_FLOAT_EQ(frames[3].deltaTime, 0.016f);
  EXPECT_EQ(frames[3].events.size(), 2u);
  EXPECT_TRUE(frames[4].events.empty());
  ASSERT_EQ(frames[5].events.size(), 1u);  // the bad "down 9" was skipped
  EXPECT_EQ(frames[5].events[0].kind, InputEvent::Kind::Up);
  std::filesystem::remove(path);

  // Not a recording at all, or missing: refused, nothing read.
  std::map<std::int64_t, RecordedFrame> none;
  EXPECT_FALSE(readRecording((std::filesystem::temp_directory_path() / "s3d-no-such-recording").string(), none));
  EXPECT_TRUE(none.empty());
}

TEST(Icons, OnlyIconNamesAreDrawnAsIcons) {
  // Panels, backdrops and button faces are coloured rectangles; a name
  // such as "backdrop" must not turn into an arrow, nor "panel" into a disc.
  const struct {
    const char* sprite;
    bool icon;
  } cases[] = {
      {"pauseIcon", true}, {"resumeIcon", true}, {"settingsIcon", true}, {"soundOn", true},
      {"soundOff", true},  {"arrowLeft", true},  {"arrowRight", true},   {"resetIcon", true},
      {"panel", false},    {"backdrop", false},  {"button", false},      {"bannerBand", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(frontend::isIcon(c.sprite), c.icon) << c.sprite;
}

// The picture's smaller levels: sizes as GL expects them (halved, rounded
// down, never zero) and each pixel the mean of what it covers.
TEST(ImageHalved, SizesAndMeansOfEachLevel) {
  struct Case {
    int width, height;
    int halfWidth, halfHeight;
  };
  for (const Case c : {Case{4, 4, 2, 2}, Case{5, 3, 2, 1}, Case{1, 1, 1, 1}, Case{1, 4, 1, 2}, Case{7, 1, 3, 1}}) {
    frontend::Image image;
    image.width = c.width;
    image.height = c.height;
    image.rgba.resize(static_cast<std::size_t>(c.width * c.height * 4));
    // Red counts columns, green counts rows, blue is even, alpha opaque.
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        unsigned char* p = image.rgba.data() + static_cast<std::size_t>((y * c.width + x) * 4);
        p[0] = static_cast<unsigned char>(x * 40);
        p[1] = static_cast<unsigned char>(y * 40);
        p[2] = 90;
        p[3] = 255;
      }
    const frontend::Image half = frontend::halved(image);
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    ASSERT_EQ(half.width, c.halfWidth);
    ASSERT_EQ(half.height, c.halfHeight);
    ASSERT_EQ(half.rgba.size(), static_cast<std::size_t>(c.halfWidth * c.halfHeight * 4));
    for (int y = 0; y < half.height; ++y)
      for (int x = 0; x < half.width; ++x) {
        const unsigned char* p = half.rgba.data() + static_cast<std::size_t>((y * half.width + x) * 4);
        // A block cut by the edge repeats the edge pixel.
        const int x1 = std::min(2 * x + 1, c.width - 1), y1 = std::min(2 * y + 1, c.height - 1);
        EXPECT_EQ(p[0], (2 * x * 40 + x1 * 40) / 2);
        EXPECT_EQ(p[1], (2 * y * 40 + y1 * 40) / 2);
        EXPECT_EQ(p[2], 90);
        EXPECT_EQ(p[3], 255);
      }
  }
  // A picture whose bytes do not match its size gives nothing, not a read
  // past its end.
  frontend::Image broken;
  broken.width = 8;
  broken.height = 8;
  broken.rgba.resize(10);
  EXPECT_EQ(frontend::halved(broken).width, 0);
  EXPECT_EQ(frontend::halved(frontend::Image{}).width, 0);
}

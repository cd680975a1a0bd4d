// The sound output without a display or a sound card: the made sounds, the
// software mix of the engine's sources, and the device on SDL's silent
// driver.
#include "board/GameConfi.h"
#include "board/MainGameObject.h"
#include "board/PlayerMovement.h"
#include "dice/DieApplyFource.h"
#include "dice/DisplayDieValue.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/input/InputQueue.h"
#include "engine/log/LogCapture.h"
#include "frontend/audio/AudioOutput.h"
#include "frontend/audio/Mixer.h"
#include "frontend/Window.h"
#include "frontend/audio/Synth.h"
#include "platform/audio/MasterGain.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "support/BoardFixture.h"
#include "support/EngineTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

using namespace frontend::audio;
using s3d::AudioClip;
using s3d::AudioSource;
using s3d::SoundRecipe;

namespace {

constexpr int kRate = 44100;
constexpr float kFrame = s3d::HeadlessRunner::kDefaultFrameTime;

float decibels(float ratio) { return 20 * std::log10(ratio); }

bool silent(const std::vector<float>& samples) {
  for (float x : samples) {
    if (x != 0) return false;
  }
  return true;
}

std::size_t audible(const std::vector<float>& samples) {
  std::size_t n = 0;
  for (float x : samples) n += x != 0;
  return n;
}

}  // namespace

// ------------------------------------------------------------ made sounds

class NamedSound : public ::testing::TestWithParam<SoundName> {};

TEST_P(NamedSound, IsHeardNeverClipsAndIsAsLoudAsTheOthers) {
  for (int rate : {22050, kRate, 48000}) {
    SCOPED_TRACE(rate);
    const std::vector<float> s = synthesise(GetParam().sound, rate);
    ASSERT_FALSE(s.empty());
    EXPECT_LT(s.size(), static_cast<std::size_t>(rate));  // short: under a second
    const float peak = peakOf(s);
    EXPECT_GT(peak, 0.05f);
    EXPECT_LE(peak, kPeakLimit);
    for (float x : s) ASSERT_TRUE(std::isfinite(x));
    // Within 3 dB of the common loudness, unless held down by the peak limit.
    const float loudness = loudnessOf(s, rate);
    EXPECT_LT(std::abs(decibels(loudness / kTargetLoudness)), peak > kPeakLimit * 0.99f ? 9.0f : 3.0f)
        << GetParam().name << " loudness " << loudness << " peak " << peak;
    // It starts and ends at rest, so it never clicks on or off.
    EXPECT_EQ(s.front(), 0.0f);
    EXPECT_LT(std::abs(s.back()), 0.01f);
  }
}

TEST_P(NamedSound, IsTheSameAtEveryStart) {
  EXPECT_EQ(synthesise(GetParam().sound, kRate), synthesise(GetParam().sound, kRate));
}

INSTANTIATE_TEST_SUITE_P(Sounds, NamedSound, ::testing::ValuesIn(kSounds),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NamedSounds, AreAllDifferent) {
  std::set<std::vector<float>> seen;
  for (const SoundName& s : kSounds) EXPECT_TRUE(seen.insert(synthesise(s.sound, kRate)).second) << s.name;
}

TEST(ClipNames, FindTheirSoundOrNone) {
  const struct {
    const char* clip;
    std::optional<Sound> sound;
  } cases[] = {
      {"dieThrow", Sound::Throw},     {"DIE_LAND", Sound::Landing},  {"tokenWalk", Sound::Walk},
      {"dieScratch", Sound::Scratch}, {"tokenSettle", Sound::Closing}, {"snakeBite", Sound::SnakeBite},
      {"winSound", Sound::Win},       {"buttonClick", Sound::Button}, {"click", Sound::Button},
      {"", std::nullopt},             {"hum", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(soundForClip(c.clip), c.sound) << c.clip;
}

TEST(ClipRecipes, EveryKindIsHeardAndSilenceIsNot) {
  using Kind = SoundRecipe::Kind;
  for (Kind kind : {Kind::Tone, Kind::Sweep, Kind::Noise, Kind::Chime, Kind::Knock}) {
    SCOPED_TRACE(static_cast<int>(kind));
    const std::vector<float> s = synthesise(SoundRecipe{kind, 440, 220, 1.0f}, 0.2f, kRate);
    EXPECT_EQ(s.size(), static_cast<std::size_t>(0.2f * kRate));
    EXPECT_GT(peakOf(s), 0.05f);
    EXPECT_LE(peakOf(s), kPeakLimit);
  }
  EXPECT_TRUE(silent(synthesise(SoundRecipe{Kind::Silence}, 0.2f, kRate)));
  // A quieter recipe is quieter; a volume beyond 1 is held at 1.
  const SoundRecipe tone{Kind::Tone, 440, 440, 1.0f};
  EXPECT_NEAR(peakOf(synthesise({Kind::Tone, 440, 440, 0.5f}, 0.1f, kRate)), peakOf(synthesise(tone, 0.1f, kRate)) / 2, 1e-3f);
  EXPECT_LE(peakOf(synthesise({Kind::Tone, 440, 440, 7.0f}, 0.1f, kRate)), kPeakLimit);
}

TEST(ClipRecipes, OddLengthsAndFrequenciesGiveNoSoundRatherThanACrash) {
  using Kind = SoundRecipe::Kind;
  for (float length : {0.0f, -1.0f, NAN, INFINITY}) {
    SCOPED_TRACE(length);
    const std::vector<float> s = synthesise(SoundRecipe{Kind::Sweep, 0, -5, 1.0f}, length, kRate);
    EXPECT_LE(s.size(), static_cast<std::size_t>(10 * kRate));
    for (float x : s) ASSERT_TRUE(std::isfinite(x));
  }
  for (float f : {0.0f, -100.0f, 1e9f}) {
    for (Kind kind : {Kind::Tone, Kind::Sweep, Kind::Noise, Kind::Chime, Kind::Knock}) {
      const std::vector<float> s = synthesise(SoundRecipe{kind, f, f, 1.0f}, 0.05f, kRate);
      for (float x : s) ASSERT_TRUE(std::isfinite(x) && std::abs(x) <= kPeakLimit);
    }
  }
}

TEST(Limit, KeepsTheMixInsideFullScale) {
  EXPECT_EQ(limit(0.5f), 0.5f);
  EXPECT_EQ(limit(-0.8f), -0.8f);
  for (float x : {0.81f, 1.0f, 3.0f, 1e30f, INFINITY}) {
    EXPECT_GT(limit(x), 0.8f);
    EXPECT_LE(limit(x), 1.0f);
    EXPECT_EQ(limit(-x), -limit(x));
  }
  EXPECT_LT(limit(1.0f), limit(2.0f));
  EXPECT_EQ(limit(NAN), 0.0f);
}

// -------------------------------------------------- the mix of the sources

class MixerTest : public s3d::testing::EngineTest {
 protected:
  // A clip whose sound fills its whole length, so every sample of it shows.
  static AudioClip hum(float length = 0.1f) { return {"hum", length, {SoundRecipe::Kind::Tone, 220, 220, 1.0f}}; }

  AudioSource& makeSource() {
    auto& object = s3d::createObject("speaker");
    return object.addComponent<AudioSource>();
  }
  // Runs a frame of the engine and mixes it.
  std::vector<float> frame() {
    run.frames(1);
    std::vector<float> out;
    mixer.mixFrame(s3d::AudioSystem::instance(), kFrame, out);
    return out;
  }
  std::vector<float> frames(int n) {
    std::vector<float> all;
    for (int i = 0; i < n; ++i) {
      const std::vector<float> one = frame();
      all.insert(all.end(), one.begin(), one.end());
    }
    return all;
  }

  SoundBank bank{kRate};
  Mixer mixer{bank};
};

TEST_F(MixerTest, EachFrameGivesItsLengthOfSoundWithNoSampleLostBetweenFrames) {
  std::size_t total = 0;
  for (int i = 0; i < 60; ++i) total += frame().size();
  EXPECT_EQ(total, static_cast<std::size_t>(kRate));  // 60 frames of 1/60 s: one second
  std::vector<float> out;
  for (float bad : {0.0f, -1.0f, NAN}) {
    mixer.mixFrame(s3d::AudioSystem::instance(), bad, out);
    EXPECT_TRUE(out.empty());
  }
  // A stall of hours mixes no more than a second.
  mixer.mixFrame(s3d::AudioSystem::instance(), 1e6f, out);
  EXPECT_LE(out.size(), static_cast<std::size_t>(kRate));
}

TEST_F(MixerTest, AOneShotSoundsWholeOnceFromStartToEnd) {
  AudioSource& source = makeSource();
  frame();
  source.playOneShot(hum(0.05f));
  const std::vector<float> heard = frames(10);
  EXPECT_FALSE(source.isPlaying());
  // Every sample of the clip, its last stretch included (the voice is gone
  // from the source by the time that stretch is mixed), and nothing more.
  const std::size_t expected = static_cast<std::size_t>(0.05f * kRate);
  EXPECT_NEAR(static_cast<double>(audible(heard)), static_cast<double>(expected), 3);
  // Sample for sample the made sound, at the source's volume.
  const std::vector<float>& made = bank.samplesFor(hum(0.05f));
  std::size_t first = 0;
  while (first < heard.size() && heard[first] == 0) ++first;
  for (std::size_t i = 1; i + 300 < expected; ++i) ASSERT_NEAR(heard[first + i - 1], made[i], 1e-6f) << i;
}

TEST_F(MixerTest, AVolumeOfZeroSilencesTheMixAndAHalfHalvesIt) {
  AudioSource& source = makeSource();
  source.setClip(hum());
  source.setLoop(true);
  source.play();
  const std::vector<float> full = frames(20);
  EXPECT_GT(peakOf(full), 0.1f);

  // A change of volume glides over one frame, then holds.
  source.setVolume(0.5f);
  frame();
  const std::vector<float> half = frames(20);
  EXPECT_NEAR(peakOf(half), peakOf(full) / 2, 0.01f);

  source.setVolume(0);
  const std::vector<float> glide = frame();
  EXPECT_LT(std::abs(glide.back()), 1e-3f);
  const std::vector<float> none = frames(20);
  EXPECT_TRUE(source.isPlaying());
  EXPECT_TRUE(silent(none));
  // A one-shot at full scale on a silent source is silent too.
  source.playOneShot({"dieThrow", 0.35f, {}}, 1.0f);
  EXPECT_TRUE(silent(frames(10)));
}

TEST_F(MixerTest, AVolumeChangeGlidesWithoutAStep) {
  AudioSource& source = makeSource();
  source.setClip(hum());  // a low tone: neighbouring samples lie close
  source.setLoop(true);
  source.play();
  std::vector<float> heard = frames(10);
  const auto largestStep = [](const std::vector<float>& s) {
    float step = 0;
    for (std::size_t i = 1; i < s.size(); ++i) step = std::max(step, std::abs(s[i] - s[i - 1]));
    return step;
  };
  const float steady = largestStep(heard);
  for (float volume : {0.0f, 1.0f, 0.2f, 1.0f}) {
    source.setVolume(volume);
    const std::vector<float> more = frames(3);
    heard.insert(heard.end(), more.begin(), more.end());
  }
  EXPECT_LT(largestStep(heard), steady * 1.5f);
}

TEST_F(MixerTest, StopSilencesAtOnce) {
  AudioSource& source = makeSource();
  source.setClip(hum(1.0f));
  source.play();
  source.playOneShot(hum(1.0f));
  EXPECT_FALSE(silent(frames(3)));
  source.stop();
  EXPECT_TRUE(silent(frames(3)));
}

TEST_F(MixerTest, ALoopKeepsSoundingAcrossItsEndAndAPlainClipEnds) {
  AudioSource& looping = makeSource();
  looping.setClip(hum(0.1f));
  looping.setLoop(true);
  looping.play();
  // Two and a half seconds over a clip of a tenth: no frame goes quiet.
  for (int i = 0; i < 150; ++i) ASSERT_GT(peakOf(frame()), 0.1f) << "frame " << i;
  EXPECT_TRUE(looping.isPlaying());

  looping.setLoop(false);
  looping.play();
  frames(12);  // 0.2 s: past the clip's end
  EXPECT_FALSE(looping.isPlaying());
  EXPECT_TRUE(silent(frames(2)));
}

TEST_F(MixerTest, ALoopedClipPlaysTheSameSamplesEachTimeRound) {
  AudioSource& source = makeSource();
  const AudioClip clip = hum(0.11f);  // 4851 samples: each wrap falls inside a frame
  source.setClip(clip);
  source.setLoop(true);
  source.play();
  const std::vector<float> heard = frames(30);  // half a second: five rounds
  const std::size_t round = static_cast<std::size_t>(0.11f * kRate);
  std::size_t first = 0;
  while (first < heard.size() && heard[first] == 0) ++first;
  for (std::size_t i = first + round; i + 300 < heard.size(); i += 97) {
    ASSERT_NEAR(heard[i], heard[i - round], 1e-3f) << "sample " << i;
  }
}

// Plays a long clip, optionally pausing it for some frames; the sound heard
// while not paused.
std::vector<float> playWithPause(int before, int paused, int after, bool& silentWhilePaused) {
  s3d::Engine::get().reset();
  s3d::HeadlessRunner run;
  SoundBank bank(kRate);
  Mixer mixer(bank);
  auto& source = s3d::createObject("speaker").addComponent<AudioSource>();
  source.setClip({"hiss", 2.0f, {SoundRecipe::Kind::Noise, 1500, 1500, 1.0f}});
  source.play();
  std::vector<float> heard, out;
  silentWhilePaused = true;
  const auto step = [&] {
    run.frames(1);
    mixer.mixFrame(s3d::AudioSystem::instance(), kFrame, out);
  };
  for (int i = 0; i < before; ++i) step(), heard.insert(heard.end(), out.begin(), out.end());
  if (paused > 0) source.pause();
  for (int i = 0; i < paused; ++i) step(), silentWhilePaused = silentWhilePaused && silent(out) && !source.isPlaying();
  if (paused > 0) source.unPause();
  for (int i = 0; i < after; ++i) step(), heard.insert(heard.end(), out.begin(), out.end());
  s3d::Engine::get().reset();
  return heard;
}

TEST(MixerPause, PausingHoldsTheSoundWhereItIsAndResumingGoesOnFromThere) {
  bool unused = true;
  const std::vector<float> straight = playWithPause(20, 0, 20, unused);
  bool silentWhilePaused = false;
  const std::vector<float> paused = playWithPause(8, 15, 32, silentWhilePaused);
  EXPECT_TRUE(silentWhilePaused);
  ASSERT_GE(paused.size(), straight.size());
  for (std::size_t i = 0; i < straight.size(); ++i) ASSERT_EQ(paused[i], straight[i]) << "sample " << i;
}

TEST_F(MixerTest, ManyLoudVoicesAtOnceStayInsideFullScale) {
  AudioSource& source = makeSource();
  for (int i = 0; i < 20; ++i) source.playOneShot({"dieLand", 0.15f, {}});
  const std::vector<float> heard = frames(10);
  EXPECT_GT(peakOf(heard), 0.8f);
  EXPECT_LE(peakOf(heard), 1.0f);
}

TEST_F(MixerTest, SourcesThatComeAndGoLeaveNoSoundBehind) {
  AudioSource& first = makeSource();
  first.setClip(hum(1.0f));
  first.play();
  EXPECT_FALSE(silent(frames(2)));
  s3d::destroy(first.gameObject());
  frames(1);
  EXPECT_TRUE(silent(frames(2)));
  EXPECT_TRUE(s3d::AudioSystem::instance().sources().empty());
}

// A click on a button is heard once, through the mix, and the game's
// volume setting of 0 silences it like every other sound.
class ButtonClickSound : public MixerTest {
 protected:
  void SetUp() override {
    MixerTest::SetUp();
    s3d::Engine::get().setScreenSize(1280, 720);
    auto& canvas = s3d::createObject("canvas");
    canvas.addComponent<s3d::Canvas>(1280.0f, 720.0f);
    auto& o = s3d::createObject("button", &canvas.transform());
    o.addComponent<s3d::RectTransform>().place({0, 0}, {300, 300}, {200, 80});
    o.addComponent<s3d::Image>();
    button = &o.addComponent<s3d::Button>();
    frame();
  }
  void TearDown() override {
    s3d::audio::setMasterGain(1.0f);
    MixerTest::TearDown();
  }
  // Presses and releases the pointer at a point, mixing every frame, then
  // lets half a second more sound.
  std::vector<float> tapAndListen(s3d::Vec2 at) {
    s3d::InputQueue::pointerMoved(at);
    s3d::InputQueue::mouseDown(0);
    std::vector<float> heard = frames(1);
    s3d::InputQueue::mouseUp(0);
    const std::vector<float> rest = frames(30);
    heard.insert(heard.end(), rest.begin(), rest.end());
    return heard;
  }
  s3d::Button* button = nullptr;
};

TEST_F(ButtonClickSound, AClickIsHeardOnceAndNothingElseIs) {
  const std::vector<float> heard = tapAndListen({300, 300});
  EXPECT_GT(peakOf(heard), 0.1f);
  // The whole click and no more: as long as the made sound, once.
  const std::size_t length = bank.named(Sound::Button).size();
  EXPECT_LE(audible(heard), length);
  EXPECT_GT(audible(heard), length / 4);
  EXPECT_TRUE(silent(tapAndListen({900, 600})));  // no button there
  button->setInteractable(false);
  EXPECT_TRUE(silent(tapAndListen({300, 300})));
  // Nothing of the click shows among the sources' audio events.
  EXPECT_TRUE(s3d::AudioSystem::instance().events().empty());
}

TEST_F(ButtonClickSound, AMasterGainOfZeroSilencesTheClick) {
  s3d::audio::setMasterGain(0.0f);
  EXPECT_TRUE(silent(tapAndListen({300, 300})));
  s3d::audio::setMasterGain(1.0f);
  EXPECT_GT(peakOf(tapAndListen({300, 300})), 0.1f);
}

// ----------------------------------------------------- the game's own sound

class GameSound : public s3d::testing::BoardTest {
 protected:
  // Throws the die and walks the token while mixing every frame.
  std::vector<float> throwAndWalk() {
    SoundBank bank(kRate);
    Mixer mixer(bank);
    std::vector<float> heard, out;
    tap();
    for (int i = 0; i < 8 * 60; ++i) {
      run.frames(1);
      mixer.mixFrame(s3d::AudioSystem::instance(), kFrame, out);
      heard.insert(heard.end(), out.begin(), out.end());
    }
    return heard;
  }
};

TEST_F(GameSound, EveryClipOfTheBoardIsANamedSoundOfItsOwn) {
  loadBoard();
  const AudioClip clips[] = {thrower().throwSound, reading().diceSound,          token(1).walkSound,
                             token(1).dieScratchSound, token(1).SnakeBiteSound, token(1).closingSound};
  std::set<Sound> sounds;
  for (const AudioClip& clip : clips) {
    const std::optional<Sound> sound = soundForClip(clip.name);
    ASSERT_TRUE(sound) << clip.name;
    EXPECT_TRUE(sounds.insert(*sound).second) << clip.name;
  }
}

TEST_F(GameSound, AThrowIsHeardAndTheVolumeSettingOfZeroSilencesIt) {
  loadBoard();
  EXPECT_GT(peakOf(throwAndWalk()), 0.1f);
  GameConfi::vol = 0.0f;
  controller().upateVolumeInfo();
  const std::vector<float> heard = throwAndWalk();
  EXPECT_GT(s3d::AudioSystem::instance().timesStarted(die().name(), thrower().throwSound.name), 1);
  EXPECT_TRUE(silent(heard));
}

// --------------------------------------------------------------- the device

class Device : public s3d::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  }
};

TEST_F(Device, OpensOnTheSilentDriverAndTakesEachFramesSound) {
  s3d::log::LogCapture capture;
  AudioOutput output;
  ASSERT_TRUE(output.open());
  EXPECT_STREQ(output.driver(), "dummy");
  EXPECT_EQ(capture.count("sound:"), 1);
  auto& source = s3d::createObject("speaker").addComponent<AudioSource>();
  source.playOneShot({"win", 0.7f, {}});
  run.frames(1);
  output.frame(kFrame);
  EXPECT_GT(output.queued(), 0u);
  output.close();
  EXPECT_FALSE(output.isOpen());
  output.frame(kFrame);  // closed: nothing happens
}

TEST_F(Device, TheDeviceTakesWhatTheFramesQueued) {
  AudioOutput output;
  ASSERT_TRUE(output.open());
  auto& source = s3d::createObject("speaker").addComponent<AudioSource>();
  source.playOneShot({"win", 0.7f, {}});
  for (int i = 0; i < 5; ++i) {
    run.frames(1);
    output.frame(kFrame);
  }
  ASSERT_GT(output.queued(), 0u);
  // The silent driver pulls at the device's pace; give it ample time.
  for (int wait = 0; wait < 200 && output.queued() > 0; ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(output.queued(), 0u);
}

TEST_F(Device, FramesFasterThanTheDeviceNeverQueueWithoutBound) {
  AudioOutput output;
  ASSERT_TRUE(output.open());
  for (int i = 0; i < 600; ++i) {
    run.frames(1);
    output.frame(0.25f);
  }
  EXPECT_LE(output.queued(), static_cast<std::size_t>(0.15 * output.sampleRate()));  // a lag bounded well under a second
}

TEST_F(Device, AnUnusableDriverFallsBackToSilenceWithOneLogLine) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  s3d::log::LogCapture capture;
  AudioOutput output;
  EXPECT_TRUE(output.open());  // on the silent driver
  EXPECT_STREQ(output.driver(), "dummy");
  EXPECT_EQ(capture.count("sound:"), 1);
  EXPECT_TRUE(capture.contains("no sound device"));
}

// ------------------------------------------------------ the game's window

namespace {

int countOf(const std::string& text, const std::string& fragment) {
  int n = 0;
  for (std::size_t at = text.find(fragment); at != std::string::npos; at = text.find(fragment, at + 1)) ++n;
  return n;
}

}  // namespace

TEST(GameWindowSound, WithoutASoundDeviceTheGameSaysSoInOneLineAndPlaysOn) {
  std::string reason;
  if (!frontend::Window::displayAvailable(reason)) GTEST_SKIP() << "no window can be opened here: " << reason;
  const auto dir = std::filesystem::temp_directory_path() / ("s3d-audio-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const struct {
    const char* environment;
    bool deviceMissing;  // the run must say so
  } cases[] = {
      {"SDL_AUDIODRIVER=no-such-driver", true},
      {"-u SDL_AUDIODRIVER", !std::filesystem::exists("/dev/snd")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.environment);
    // No leak check in a sanitizer build: the checker's thread tracer can
    // crash in a window process whose driver threads are still winding down
    // at exit; this run is about the sound line.
    const std::string command = std::string("env ") + c.environment +
                                " ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" '" S3D_GAME_PROGRAM
                                "' --data-dir '" + dir.string() +
                                "' --no-services --scene boardGame --frames 20 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    const int status = ::pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    EXPECT_LE(countOf(output, "sound:"), 1) << output;
    if (c.deviceMissing) {
      EXPECT_EQ(countOf(output, "sound: no sound device"), 1) << output;
      EXPECT_EQ(countOf(output, "ALSA lib"), 0) << output;  // no library chatter besides our line
    }
  }
  std::filesystem::remove_all(dir);
}

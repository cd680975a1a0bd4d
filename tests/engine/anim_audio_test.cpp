// Animators, legacy animations and audio sources, kept as data.
#include "engine/audio/AudioSystem.h"
#include "engine/log/LogCapture.h"
#include "platform/anim/Animation.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "support/EngineTest.h"

#include <functional>
#include <memory>

namespace s3d {
namespace {

using testing::EngineTest;

// States are a name, then a clip with its name, its length in seconds and whether it loops. The
// tests lean on these numbers, so changing a length here shifts their timings.
std::shared_ptr<AnimatorController> walkerController() {
  auto c = std::make_shared<AnimatorController>();
  c->defaultState = "idle";
  c->states = {{"idle", {"idle", 2.0f, true}}, {"walk", {"walk", 1.0f, true}}, {"close", {"close", 0.5f, false}}};
  c->parameters = {{"isWalking", AnimatorParameterType::Bool, 0}, {"jump", AnimatorParameterType::Trigger, 0}};
  // Nothing leads from walk back to idle, so a test that wants idle again must call play or set
  // the controller anew. The empty source name on the next transition matches whatever state is
  // current, which is how jump reaches close from walk.
  c->transitions = {{"idle", "walk", {{"isWalking", ConditionMode::If, 0}}, 0.0f},
                    {"", "close", {{"jump", ConditionMode::If, 0}}, 0.0f}};
  return c;
}

class AnimTest : public EngineTest {};

TEST_F(AnimTest, ACrossFadeLastsItsFractionOfTheTargetStateAndThenSwitches) {
  auto& animator = createObject("token").addComponent<Animator>(walkerController());
  EXPECT_EQ(animator.currentStateName(), "idle");
  animator.crossFade("close", 1.3f);  // 1.3 of a 0.5 s state: 0.65 s
  EXPECT_TRUE(animator.isInTransition());
  // 0.6 s is just short of the 0.65 s fade and the next 0.1 s passes it. Until the fade ends, the
  // current state is still the one being left.
  run.seconds(0.6);
  EXPECT_EQ(animator.currentStateName(), "idle");
  run.seconds(0.1);
  EXPECT_EQ(animator.currentStateName(), "close");
  EXPECT_FALSE(animator.isInTransition());
}

// A trigger is cleared by the transition it causes, whereas a bool keeps its value until it is set
// again.
TEST_F(AnimTest, ParametersDriveTransitionsAndTriggersAreConsumed) {
  auto& animator = createObject("token").addComponent<Animator>(walkerController());
  animator.setBool("isWalking", true);
  run.frames(1);
  EXPECT_EQ(animator.currentStateName(), "walk");
  animator.setTrigger("jump");
  run.frames(1);
  EXPECT_EQ(animator.currentStateName(), "close");
  EXPECT_FALSE(animator.getTrigger("jump"));
}

TEST_F(AnimTest, TransitionsAreAskedAgainAfterEveryChangeOfAParameterOrOfTheState) {
  // Frames in which no transition can be taken go by first, each time.
  auto& animator = createObject("token").addComponent<Animator>(walkerController());
  struct Step {
    const char* what;
    std::function<void()> change;
    const char* state;
  };
  // One animator runs through the steps in order, so each starts from the state and parameters the
  // previous one left; reordering them changes the expected states.
  const Step steps[] = {
      {"nothing set", [] {}, "idle"},
      {"a bool set", [&] { animator.setBool("isWalking", true); }, "walk"},
      {"played back to idle, the bool still set", [&] { animator.play("idle"); }, "walk"},
      {"a float set on the bool",
       [&] {
         // The bool is still set here, so without clearing it the animator would go straight back
         // to walk. A float of 0 reads as false, and the integer 2 in the next step as true.
         animator.play("idle");
         animator.setFloat("isWalking", 0);
       },
       "idle"},
      {"an integer set on the bool", [&] { animator.setInteger("isWalking", 2); }, "walk"},
      {"a trigger", [&] { animator.setTrigger("jump"); }, "close"},
      {"the controller again", [&] { animator.setController(walkerController()); }, "idle"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    // Quiet frames give an animator that stops asking while nothing changes the chance to do so;
    // the change must then wake it within a single frame.
    run.frames(10);
    step.change();
    run.frames(1);
    EXPECT_EQ(animator.currentStateName(), step.state);
  }
  EXPECT_FALSE(animator.getTrigger("jump"));
}

TEST_F(AnimTest, APausedGameHoldsThePose) {
  auto& animator = createObject("token").addComponent<Animator>(walkerController());
  // Moves the pose off its start, so that a reset to zero would also fail the comparison.
  run.seconds(0.5);
  const float before = animator.currentTime();
  Time::setTimeScale(0);
  run.frames(30);
  EXPECT_EQ(animator.currentTime(), before);
}

TEST_F(AnimTest, UnknownStatesAndParametersAreLoggedAndIgnored) {
  log::LogCapture capture;
  auto& animator = createObject("token").addComponent<Animator>(walkerController());
  animator.play("fly");
  animator.setBool("nothing", true);
  EXPECT_EQ(animator.currentStateName(), "idle");
  EXPECT_TRUE(capture.contains("fly"));
  EXPECT_TRUE(capture.contains("nothing"));
}

TEST_F(AnimTest, ALegacyAnimationCrossFadesByClipName) {
  auto& animation = createObject("horse").addComponent<Animation>();
  animation.addClip({"walk", 1.0f, true});
  animation.addClip({"open", 0.5f, false});
  EXPECT_TRUE(animation.play("walk"));
  EXPECT_TRUE(animation.crossFade("open", 0.3f));
  EXPECT_TRUE(animation.isPlaying("open"));
  EXPECT_EQ(animation.fadingFrom(), "walk");
  // Past the 0.3 fade, so the name of the outgoing clip is cleared.
  run.seconds(0.4);
  EXPECT_TRUE(animation.fadingFrom().empty());
  EXPECT_FALSE(animation.crossFade("missing"));
}

class AudioTest : public EngineTest {
 protected:
  AudioClip clip(const char* name, float length) { return AudioClip{name, length, {}}; }
};

TEST_F(AudioTest, AOneShotPlaysForItsLengthOnTheWallClock) {
  auto& source = createObject("die").addComponent<AudioSource>();
  source.playOneShot(clip("throw", 0.5f));
  EXPECT_TRUE(source.isPlaying());
  Time::setTimeScale(0);  // sound does not pause with the game
  // 35 frames of 1/60 s are about 0.58 s, longer than the 0.5 s clip. With the time scale at 0,
  // only unscaled time can end it.
  run.frames(35);
  EXPECT_FALSE(source.isPlaying());
  EXPECT_EQ(AudioSystem::instance().timesStarted("die", "throw"), 1);
}

TEST_F(AudioTest, PauseHoldsEveryVoiceAndStopSilencesThemAll) {
  auto& source = createObject("token").addComponent<AudioSource>();
  source.setClip(clip("walk", 0.2f));
  source.setLoop(true);
  source.play();
  source.playOneShot(clip("bite", 0.3f));
  source.pause();
  // A full second outlasts both clips, so finding two voices after unPause shows that their
  // positions were held.
  run.frames(60);
  EXPECT_FALSE(source.isPlaying());
  source.unPause();
  EXPECT_TRUE(source.isPlaying());
  ASSERT_EQ(source.voices().size(), 2u);
  run.frames(30);  // the one-shot ends, the looping clip goes on
  EXPECT_EQ(source.voices().size(), 1u);
  source.stop();
  EXPECT_FALSE(source.isPlaying());
}

TEST_F(AudioTest, VolumeIsClampedAndDeactivationSilences) {
  auto& source = createObject("s").addComponent<AudioSource>();
  source.setVolume(3);
  EXPECT_EQ(source.volume(), 1);
  source.setVolume(-1);
  EXPECT_EQ(source.volume(), 0);
  // Ten seconds long and with no frame run afterwards, so only the deactivation can have ended it.
  source.playOneShot(clip("x", 10));
  source.gameObject().setActive(false);
  EXPECT_FALSE(source.isPlaying());
}

}  // namespace
}  // namespace s3d

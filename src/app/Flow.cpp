/*
 * Plays a fixed list of steps through the game by queueing pointer input and running engine
 * frames, then checking which scene is active and which named objects are shown. Scene starts and
 * die throws arrive as events and update shared state that the waits read between frames. Waits
 * for scenes and controls use unscaled time, while the board's stall check uses game time. A step
 * that cannot be made throws, run() turns that into a returned reason, and runFlow() turns it into
 * the exit status.
 */
#include "app/Flow.h"

#include "board/BoardEvents.h"
#include "board/GameConfi.h"
#include "dice/DieApplyFource.h"
#include "engine/core/Engine.h"
#include "engine/input/InputQueue.h"
#include "engine/ui/UiSystem.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Screen.h"
#include "platform/core/Time.h"
#include "platform/math/Random.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "screens/PauseMenuScript.h"

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

using namespace s3d;

namespace app {
namespace {

// A step that cannot be made ends the flow with its reason; it is thrown
// inside the driver only, never through a script or an engine callback.
struct StepFailed {
  std::string reason;
};

class FlowDriver {
 public:
  FlowDriver(const FlowOptions& options, std::ostream& out) : options_(options), out_(out) {
    SceneManager::sceneStarted.subscribe(this, [this](const void*, const SceneLoadedArgs& args) {
      ++started_;
      startedScene_ = args.name;
      printScreen(args.name);
    });
    BoardEvents::dieThrown.subscribe(this, [this] { lastThrow_ = Time::time(); });
  }
  ~FlowDriver() {
    SceneManager::sceneStarted.unsubscribe(this);
    BoardEvents::dieThrown.unsubscribe(this);
  }
  FlowDriver(const FlowDriver&) = delete;
  FlowDriver& operator=(const FlowDriver&) = delete;

  // Runs the whole flow; the failure of the first step that cannot be made.
  std::optional<StepFailed> run() {
    try {
      steps();
    } catch (const StepFailed& failed) {
      return failed;
    }
    return std::nullopt;
  }

 private:
  void steps() {
    step("start at the boot scene and reach the main menu", [&] {
      SceneManager::loadScene("Boot");
      waitForScene("StartGame", 10);
      expectShown("newGamePanel", "the main panel");
      expectHidden("rateMyApp", "the rate prompt on a first start");
    });
    step("start a new game against the computer", [&] {
      click("onNewGame");
      waitForScene("PlayerSelection", 10);
    });
    step("pick the player's character on its carousel", [&] {
      click("onNextBtn");
      click("onNextBtn");
      say("side 1 plays " + gameCharName(GameConfi::charPlayer1));
      click("onCharSelection");
      frames(2);
      expectShown("enemyCharGrp", "the opponent's carousel");
      printScreen("PlayerSelection: the opponent's carousel");
    });
    step("pick the computer's character on its carousel and confirm", [&] {
      click("onNextBtn");
      say("side 2 plays " + gameCharName(GameConfi::charPlayer2));
      click("onEnemySelection");
      waitForScene("boardGame", 10);
    });
    step("play the game to its end", [&] { playToEnd(); });
    step("restart once from the win panel", [&] {
      // Taken before the press, because boardGame is already active and waitForScene would succeed
      // at once on the finished game. If the count is 4 here, only a fifth scene start can end the
      // wait.
      const int before = started_;
      click("onWinResetButton");
      waitForNewScene(before, "boardGame", 60);
    });
    step("play the second game to its end", [&] { playToEnd(); });
    step("quit through the confirmation prompt", [&] {
      click("onExit");
      frames(1);
      expectShown("quitMenuPanel", "the confirmation prompt");
      printScreen("boardGame: confirmation prompt");
      const std::string question = textOf("alertPanelText");
      say("the prompt asks \"" + question + "\"");
      // The text must match exactly; a missing panel or text component reads as an empty string
      // and fails here too.
      if (question != "Are you sure to Quit game?") fail("the prompt asks the wrong question");
      click("quitYes");
      waitForScene("StartGame", 60);
    });
    step("see the rate prompt on the main menu", [&] {
      expectShown("rateMyApp", "the rate prompt after a game");
      say("the rate prompt is offered");
    });
  }

  // --- Steps and screens ---------------------------------------------------

  void step(const std::string& what, const std::function<void()>& body) {
    ++step_;
    out_ << "flow: step " << step_ << ": " << what << '\n';
    currentStep_ = what;
    body();
  }
  [[noreturn]] void fail(const std::string& reason) {
    throw StepFailed{"step " + std::to_string(step_) + " (" + currentStep_ + ") cannot be made: " + reason};
  }
  void say(const std::string& line) { out_ << "flow:   " << line << '\n'; }

  // The scene and the controls a player can press on it.
  void printScreen(const std::string& scene) {
    std::set<std::string> seen;
    std::string controls;
    UiSystem::instance().forEachElement([&](GameObject& o) {
      for (Button* b : o.getComponents<Button>()) {
        if (!b->enabled() || !b->interactable() || !UiSystem::instance().reachable(*b)) continue;
        for (const auto& binding : b->bindings()) {
          if (!seen.insert(binding.operation).second) continue;
          controls += (controls.empty() ? "" : ", ") + binding.operation;
        }
      }
    });
    out_ << "flow: screen \"" << scene << "\": controls " << (controls.empty() ? "(none)" : controls) << '\n';
  }

  // --- Frames and waits ----------------------------------------------------

  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  void frame() {
    // A call runs one engine frame; when a reachable close control is found, press() adds two
    // more. Because the waits and the board loop run through here, an advertisement is closed
    // whichever of them is under way.
    Engine::get().frame(options_.frameTime);
    // An interstitial in front of the game: the player closes it.
    if (Button* close = UiSystem::instance().findButton("close")) {
      if (!adShown_ && UiSystem::instance().reachable(*close)) {
        adShown_ = true;
        say("an advertisement is shown; closing it");
        press(UiSystem::aimPoint(*close));
        adShown_ = false;
      }
    }
  }
  // Runs frames until the condition holds, for at most this many seconds
  // of unscaled time (an interstitial wait runs slowed).
  bool waitUntil(const std::function<bool()>& condition, double realSeconds) {
    const double end = Time::unscaledTime() + realSeconds;
    // The condition is tested before the clock, so one that already holds costs no frame, and one
    // that comes true in the last frame still counts.
    while (!condition()) {
      if (Time::unscaledTime() > end) return false;
      frame();
    }
    return true;
  }
  void waitForScene(const std::string& scene, double realSeconds) {
    // The name from the start event and the active scene must agree, so a scene that is active but
    // not yet announced as started does not pass.
    if (!waitUntil([&] { return startedScene_ == scene && SceneManager::activeSceneName() == scene; }, realSeconds)) {
      fail("the scene \"" + scene + "\" did not start within " + std::to_string(static_cast<int>(realSeconds)) +
           " s (now \"" + SceneManager::activeSceneName() + "\")");
    }
  }
  void waitForNewScene(int startedBefore, const std::string& scene, double realSeconds) {
    if (!waitUntil([&] { return started_ > startedBefore && startedScene_ == scene; }, realSeconds)) {
      fail("the scene \"" + scene + "\" did not start again within " + std::to_string(static_cast<int>(realSeconds)) +
           " s");
    }
  }

  // --- Pressing controls ---------------------------------------------------

  // A press and release of the primary button at a screen point.
  void press(Vec2 at) {
    // Press and release are queued ahead of separate frames, so the engine meets them one after
    // the other and not both at once.
    InputQueue::pointerMoved(at);
    InputQueue::mouseDown(0);
    Engine::get().frame(options_.frameTime);
    InputQueue::mouseUp(0);
    Engine::get().frame(options_.frameTime);
  }
  // Presses the control bound to the operation, once one can be reached
  // (a panel may still be on its way): as a player's finger would.
  void click(const std::string& operation) {
    // Kept outside the condition so that its last value explains a timeout: a pointer means the
    // control exists but cannot be reached, null means none was found.
    Button* button = nullptr;
    const bool ready = waitUntil(
        [&] {
          button = UiSystem::instance().findButton(operation);
          return button && UiSystem::instance().reachable(*button);
        },
        3);
    if (!ready) {
      fail(button ? "the control for \"" + operation + "\" is covered" : "no control for \"" + operation + "\"");
    }
    // Logged before the press, since the press may load another scene and the button may go with
    // the old one.
    say("press " + operation + " (\"" + button->gameObject().name() + "\")");
    press(UiSystem::aimPoint(*button));
  }

  // --- What is on screen ---------------------------------------------------

  static bool isShown(const char* name) {
    GameObject* o = GameObject::find(name);
    return o && o->activeInHierarchy();
  }
  void expectShown(const char* name, const char* what) {
    if (!isShown(name)) fail(std::string(what) + " (\"" + name + "\") is not shown");
  }
  void expectHidden(const char* name, const char* what) {
    // An object that cannot be found counts as hidden, so a mistyped name would pass this check
    // but fail expectShown.
    if (isShown(name)) fail(std::string(what) + " (\"" + name + "\") is shown");
  }
  static std::string textOf(const char* name) {
    GameObject* o = GameObject::find(name);
    Text* t = o ? o->getComponent<Text>() : nullptr;
    return t ? t->text() : std::string();
  }

  // --- The board -------------------------------------------------------------

  static bool winPanelShown() {
    PauseMenuScript* screens = PauseMenuScript::classInstance.get();
    return screens && screens->winPanel && screens->winPanel->activeInHierarchy();
  }

  void playToEnd() {
    const Vec2 middle(static_cast<float>(Screen::width()) / 2, static_cast<float>(Screen::height()) / 2);
    // Restarted here so that the stall limit runs from the start of this game and not from the
    // last throw of the one before.
    lastThrow_ = Time::time();
    const double start = Time::time();
    int taps = 0;
    bool gateWasOpen = false;
    std::optional<double> tapAt;
    while (!winPanelShown()) {
      const bool gateOpen = DieApplyFource::enableClickNow;
      // Only the change from closed to open sets a tap time, so each opening gets at most one tap.
      // If the gate opens at 12.0 s and 0.3 is drawn, the tap comes in the first pass at or after
      // 12.3 s.
      if (gateOpen && !gateWasOpen) tapAt = Time::time() + Random::range(0.15f, 0.6f);
      gateWasOpen = gateOpen;
      if (tapAt && Time::time() >= *tapAt) {
        tapAt.reset();
        // The gate may have closed during the delay; the planned tap is then dropped and the next
        // opening draws a new one.
        if (gateOpen) {
          press(middle);
          ++taps;
          // press() has already run two frames, so the loop goes straight back to testing for the
          // win panel.
          continue;
        }
      }
      frame();
      // Measured from the last throw event, so a long game passes as long as throws keep coming;
      // with the default of 60, a gap must exceed 60 s of game time.
      if (Time::time() - lastThrow_ > options_.stallSeconds) {
        fail("no throw for " + std::to_string(static_cast<int>(options_.stallSeconds)) + " s of game time");
      }
    }
    frames(1);
    say("the game ended after " + std::to_string(static_cast<int>(Time::time() - start)) + " s of game time and " +
        std::to_string(taps) + " taps: \"" + textOf("winAlertText") + "\"");
    printScreen("boardGame: win panel");
  }

  FlowOptions options_;
  std::ostream& out_;
  int step_ = 0;
  std::string currentStep_;
  int started_ = 0;
  std::string startedScene_;
  double lastThrow_ = 0;
  bool adShown_ = false;
};

}  // namespace

int runFlow(const FlowOptions& options, std::ostream& out, std::ostream& err) {
  // Comes before the driver runs, because playToEnd() draws its tap delays from this generator.
  Random::seed(options.seed);
  FlowDriver driver(options, out);
  if (std::optional<StepFailed> failed = driver.run()) {
    err << "snakes3d: flow: " << failed->reason << '\n';
    return 1;
  }
  out << "flow: every step was made\n";
  return 0;
}

}  // namespace app

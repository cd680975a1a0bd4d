/*
 * Registers a scene with one cube whose script exercises the per-frame update, a scheduled call
 * and a timed routine. The script starts the call and the routine together, so the log shows the
 * call at 1.5 s falling between the first and second reports.
 */
#include "scenes/DemoScene.h"

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Script.h"
#include "platform/core/Time.h"
#include "platform/log/Log.h"
#include "platform/render/MeshRenderer.h"

namespace scenes {
namespace {

using namespace s3d;

// Turns its object and reports once per second of game time.
class DemoSpinner : public Script {
 public:
  // Registered in the constructor so that the name is already known when start() schedules it.
  explicit DemoSpinner(GameObject& owner) : Script(owner) {
    registerOperation("halfway", [] { log::info("demo: a call scheduled for 1.5 s ran at {:.2f} s", Time::time()); });
  }
  void start() override {
    invoke("halfway", 1.5f);
    startRoutine(report());
  }
  // Scaled by the frame's time, so a full turn takes four seconds at any frame rate.
  void update() override { transform().rotate({0, 1, 0}, 90.0f * Time::deltaTime()); }

 private:
  Routine report() {
    // The loop has no end; the co_await hands control back between reports, and without it the
    // frame would never finish.
    for (int second = 1;; ++second) {
      co_await WaitForSeconds{1.0f};
      log::info("demo: {} s of game time, frame {}, cube heading {:.1f} degrees", second, Time::frameCount(),
                transform().eulerAngles().y);
    }
  }
};

}  // namespace

void registerDemoScene() {
  SceneManager::registerScene(kDemoScene, [] {
    GameObject& cube = createObject("DemoCube");
    cube.addComponent<MeshRenderer>("cube", Color{0.9f, 0.5f, 0.1f, 1});
    cube.addComponent<DemoSpinner>();
  });
}

}  // namespace scenes

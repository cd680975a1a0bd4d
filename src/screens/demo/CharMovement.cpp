/*
 * Splits a jump test between the physics step and the frame. fixedUpdate refreshes the ground
 * probe and passes the vertical speed to the animator, while update reads the key and draws the
 * probe. The key and the registered operation both end in Jump, which makes the final check
 * itself.
 */
#include "screens/demo/CharMovement.h"

#include "platform/core/GameObject.h"
#include "platform/debug/DebugDraw.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/physics/ForceMode.h"
#include "platform/physics/Physics.h"

#include <cmath>
#include <numbers>

using namespace s3d;

CharMovement::CharMovement(GameObject& owner) : Script(owner) {
  registerOperation("Jump", [this] { Jump(); });
}

void CharMovement::awake() {
  anim = gameObject().getComponentInChildren<Animator>(true);
  rb = getComponent<Rigidbody>();
  // Only a warning: the animator and the probe still work without a body.
  if (!rb) log::warn("CharMovement on \"{}\": no rigid body; it cannot jump", gameObject().name());
  if (anim) {
    anim->setBool("isIdle", true);
  } else {
    log::warn("CharMovement on \"{}\": no animator on the object or below", gameObject().name());
  }
}

void CharMovement::fixedUpdate() {
  // Without a groundCheck this is false, so Jump refuses.
  grounded = groundCheck && Physics::checkSphere(groundCheck->position(), groundRadius, whatIsGround);
  vSpeed = rb ? rb->velocity().y : 0.0f;
  if (anim) anim->setFloat("vSpeed", vSpeed);
}

void CharMovement::update() {
  // The key also needs the animator's isIdle; the registered operation skips that test.
  if (Input::getKeyDown(Key::Space) && anim && anim->getBool("isIdle")) Jump();
  // The development view's mark of the ground probe: a red ring.
  if (groundCheck) {
    const Vec3 c = groundCheck->position();
    // Sixteen chords of 22.5 degrees each; the last ends at a full turn, closing the ring.
    constexpr int kSegments = 16;
    for (int i = 0; i < kSegments; ++i) {
      const float a0 = 2 * std::numbers::pi_v<float> * static_cast<float>(i) / kSegments;
      const float a1 = 2 * std::numbers::pi_v<float> * static_cast<float>(i + 1) / kSegments;
      Debug::drawLine(c + groundRadius * Vec3(std::cos(a0), 0, std::sin(a0)),
                      c + groundRadius * Vec3(std::cos(a1), 0, std::sin(a1)), Color::red());
    }
  }
}

void CharMovement::Jump() {
  // Only from standing still on the ground: a body still rising or falling
  // does not jump again, whatever the probe says.
  if (!grounded || !rb || rb->velocity().y != 0.0f) return;
  if (anim) anim->setTrigger("isJump");
  // An impulse is divided by the mass: 600 on a mass of 60 adds 10 to the upward speed.
  rb->addForce({0, jumpSpeed, 0}, ForceMode::Impulse);
}

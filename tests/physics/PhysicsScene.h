// Helpers of the physics suites: a fixture that runs one fixed step per
// frame, builders for boards, boxes and balls, and a script that records
// the callbacks it hears.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/PhysicsWorld.h"
#include "platform/core/GameObject.h"
#include "platform/core/Script.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Rigidbody.h"
#include "support/EngineTest.h"

namespace s3d::testing {

class Recorder : public Script {
 public:
  using Script::Script;
  std::vector<Collision> collisions;
  std::vector<std::int64_t> collisionFrames;
  std::vector<std::string> triggers;  // the other collider's object, by name
  int overs = 0;
  int exits = 0;
  int drags = 0;

  std::vector<std::string> collidedWith() const {
    std::vector<std::string> names;
    for (const Collision& c : collisions) names.push_back(c.gameObject ? c.gameObject->name() : "?");
    return names;
  }

 protected:
  void onCollisionEnter(const Collision& collision) override {
    collisions.push_back(collision);
    collisionFrames.push_back(Engine::get().frameCount());
  }
  void onTriggerEnter(Collider& other) override { triggers.push_back(other.gameObject().name()); }
  void onPointerOver() override { ++overs; }
  void onPointerExit() override { ++exits; }
  void onPointerDrag() override { ++drags; }
};

class PhysicsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // One frame is one fixed step.
    run.setFrameTime(Engine::kFixedStep);
  }

  static PhysicsWorld& world() { return PhysicsWorld::instance(); }

  // A static box, by centre and full size.
  static GameObject& staticBox(const std::string& name, Vec3 center, Vec3 size) {
    GameObject& o = createObject(name);
    o.transform().setPosition(center);
    o.addComponent<BoxCollider>(size);
    return o;
  }

  // The board: a 10 × 0.2 × 10 static box whose top is at y = 0.
  static GameObject& board() { return staticBox("board", {0, -0.1f, 0}, {10, 0.2f, 10}); }

  static Rigidbody& dynamicBox(const std::string& name, Vec3 center, float size, float mass) {
    GameObject& o = createObject(name);
    o.transform().setPosition(center);
    o.addComponent<BoxCollider>(Vec3(size));
    Rigidbody& body = o.addComponent<Rigidbody>();
    body.setMass(mass);
    return body;
  }

  static Rigidbody& ball(const std::string& name, Vec3 center, float radius, float bounciness = 0) {
    GameObject& o = createObject(name);
    o.transform().setPosition(center);
    o.addComponent<SphereCollider>(radius).setBounciness(bounciness);
    return o.addComponent<Rigidbody>();
  }
};

}  // namespace s3d::testing

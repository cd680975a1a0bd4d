// The cost of one physics step on the board scene: the board, four walls,
// the die and eight tokens, in microseconds per step. "DieMoving" throws
// the die again whenever it has come to rest (the throw of the game: an
// upward force for one step and a spin); "AllAsleep" steps the scene once
// everything lies still.
#include <benchmark/benchmark.h>

#include "engine/core/Engine.h"
#include "engine/physics/PhysicsWorld.h"
#include "platform/core/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

namespace {

using namespace s3d;

void staticBox(const char* name, Vec3 center, Vec3 size) {
  GameObject& o = createObject(name);
  o.transform().setPosition(center);
  o.addComponent<BoxCollider>(size).setBounciness(0.7f);
}

Rigidbody& buildBoard() {
  Engine::get().reset();
  staticBox("board", {4.5f, -0.1f, 4.5f}, {10, 0.2f, 10});
  staticBox("wall", {-0.6f, 1, 4.5f}, {0.2f, 2, 10.4f});
  staticBox("wall", {9.6f, 1, 4.5f}, {0.2f, 2, 10.4f});
  staticBox("wall", {4.5f, 1, -0.6f}, {10.4f, 2, 0.2f});
  staticBox("wall", {4.5f, 1, 9.6f}, {10.4f, 2, 0.2f});
  for (int i = 0; i < 8; ++i) {
    GameObject& token = createObject("token");
    token.transform().setPosition({static_cast<float>(i), 0.31f, 1});
    token.addComponent<CapsuleCollider>(0.15f, 0.6f);
    token.addComponent<Rigidbody>().setMass(2);
  }
  GameObject& die = createObject("die");
  die.transform().setPosition({4.5f, 0.5f, 4.5f});
  auto& box = die.addComponent<BoxCollider>(Vec3(0.2f));
  box.setBounciness(0.7f);
  box.setFriction(0.4f);
  Rigidbody& body = die.addComponent<Rigidbody>();
  body.setMass(7);
  return body;
}

void throwDie(Rigidbody& die, int throwNumber) {
  die.addForce({0, 1500.0f + static_cast<float>(throwNumber * 37 % 300), 0});
  die.addTorque(throwNumber % 2 ? Vec3(50, 50, 0) : Vec3(0, 50, 50));
}

void BM_PhysicsStepDieMoving(benchmark::State& state) {
  Rigidbody& die = buildBoard();
  PhysicsWorld& world = PhysicsWorld::instance();
  int throws = 0;
  throwDie(die, throws++);
  for (auto _ : state) {
    world.fixedStep(Engine::kFixedStep);
    if (die.isSleeping()) throwDie(die, throws++);
  }
  state.counters["throws"] = throws;
  Engine::get().reset();
}
BENCHMARK(BM_PhysicsStepDieMoving)->Unit(benchmark::kMicrosecond);

void BM_PhysicsStepAllAsleep(benchmark::State& state) {
  Rigidbody& die = buildBoard();
  PhysicsWorld& world = PhysicsWorld::instance();
  for (int i = 0; i < 1000 && !die.isSleeping(); ++i) world.fixedStep(Engine::kFixedStep);
  for (int i = 0; i < 100; ++i) world.fixedStep(Engine::kFixedStep);
  for (auto _ : state) world.fixedStep(Engine::kFixedStep);
  int asleep = 0;
  for (const auto& object : Engine::get().objects()) {
    if (auto* body = object->getComponent<Rigidbody>(); body && body->isSleeping()) ++asleep;
  }
  state.counters["bodies_asleep"] = asleep;
  Engine::get().reset();
}
BENCHMARK(BM_PhysicsStepAllAsleep)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

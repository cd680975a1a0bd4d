// A fixture that gives each test a fresh engine: every object gone, time at
// zero, input empty, and a headless runner at 60 frames a second.
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/HeadlessRunner.h"

#include <gtest/gtest.h>

namespace s3d::testing {

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override { Engine::get().reset(); }
  void TearDown() override { Engine::get().reset(); }

  HeadlessRunner run;
};

}  // namespace s3d::testing

// Marks a character model of the online selection with its character.
#pragma once

#include "board/GameConfi.h"
#include "platform/core/Script.h"

class MultiPlayerCharInfo : public s3d::Script {
 public:
  GameConfi::GameChars gameChar = GameConfi::GameChars::KnighChar;

  explicit MultiPlayerCharInfo(s3d::GameObject& owner) : Script(owner) {}
};

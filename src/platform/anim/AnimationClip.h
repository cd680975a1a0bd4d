// An animation clip as the game knows it: a name and a length in seconds.
// The renderer poses a model from the clip's name and the time into it.
#pragma once

#include <string>

namespace s3d {

struct AnimationClip {
  std::string name;
  float length = 1.0f;  // seconds
  bool loop = false;
};

}  // namespace s3d

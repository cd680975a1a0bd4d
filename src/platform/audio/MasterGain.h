// The gain over everything the program plays, 0 (silent) to 1: the game
// sets it when its volume setting changes; the desktop program's mixer
// applies it to the sounds it makes itself (the UI's clicks).
#pragma once

namespace s3d::audio {

// Clamped to [0, 1]; a value that is not a number leaves it as it was.
void setMasterGain(float gain);
float masterGain();

}  // namespace s3d::audio

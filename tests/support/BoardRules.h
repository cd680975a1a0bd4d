// The rules of the board written out independently of the game's code, as
// the test oracle: where a token on a box ends after a die value.
#pragma once

namespace s3d::testing {

// The box a token on `from` comes to rest on after `value`: a count past
// box 100 is refused (the token stays), and a walk that ends on the foot of
// a ladder or the head of a snake is carried to its other end.
int boxAfterMove(int from, int value);

}  // namespace s3d::testing

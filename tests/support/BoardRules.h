// The rules of the board written out independently of the game's code, as
// the test reference: where a token on a box ends after a die value.
#pragma once

namespace s3d::testing {

// The house rules the reference knows, each off by default.
struct HouseRules {
  bool bounce = false;       // a count past 100 walks back by the excess
  int startNeeds = 0;        // 0: any value leaves the start; 6: a 6; 16: a 1 or a 6
};

// The box a token on `from` comes to rest on after `value`: a count past
// box 100 is refused (the token stays), and a walk that ends on the foot of
// a ladder or the head of a snake is carried to its other end.
int boxAfterMove(int from, int value, HouseRules rules = {});

// Whether a walk ending on the box is carried up (1), down (-1) or not (0).
int linkDirection(int box);

}  // namespace s3d::testing

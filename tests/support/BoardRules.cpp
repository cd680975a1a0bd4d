/*
 * Works out a walk by plain arithmetic, then looks the landing box up once in a table of links
 * that both functions share, so a carried token is never carried twice.
 */
#include "support/BoardRules.h"

#include <map>

namespace s3d::testing {
namespace {

const std::map<int, int>& carried() {
  static const std::map<int, int> links = {
      {1, 38}, {4, 14},  {9, 31},  {21, 42}, {28, 84}, {51, 67}, {72, 91}, {80, 99},  // ladders
      {17, 7}, {54, 34}, {64, 60}, {62, 18}, {87, 36}, {93, 73}, {95, 75}, {98, 79},  // snakes
  };
  return links;
}

}  // namespace

int boxAfterMove(int from, int value, HouseRules rules) {
  if (from == 0 && rules.startNeeds == 6 && value != 6) return from;
  if (from == 0 && rules.startNeeds == 16 && value != 1 && value != 6) return from;
  int target = from + value;
  if (target > 100) {
    if (!rules.bounce) return from;
    // With bounce, 97 and a 5 make 102, which folds back to 98, and the link there carries the
    // token to 79.
    target = 100 - (target - 100);
  }
  const auto it = carried().find(target);
  return it == carried().end() ? target : it->second;
}

int linkDirection(int box) {
  const auto it = carried().find(box);
  if (it == carried().end()) return 0;
  return it->second > box ? 1 : -1;
}

}  // namespace s3d::testing

#include "support/BoardRules.h"

#include <map>

namespace s3d::testing {

int boxAfterMove(int from, int value) {
  static const std::map<int, int> carried = {
      {1, 38}, {4, 14},  {9, 31},  {21, 42}, {28, 84}, {51, 67}, {72, 91}, {80, 99},  // ladders
      {17, 7}, {54, 34}, {64, 60}, {62, 18}, {87, 36}, {93, 73}, {95, 75}, {98, 79},  // snakes
  };
  const int target = from + value;
  if (target > 100) return from;
  const auto it = carried.find(target);
  return it == carried.end() ? target : it->second;
}

}  // namespace s3d::testing

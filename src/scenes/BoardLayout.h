// Where the board scene puts things, and the die's physical settings. One
// unit is one box; the board's top face is the plane y = 0, and a token on
// box b stands on the point x = column, z = row, so the tile of a box is
// drawn centred on that point.
#pragma once

#include "platform/math/Types.h"
#include "platform/physics/ForceMode.h"

namespace scenes::board {

// The board slab: under every tile and the start square, with a margin the
// die may roll on. Its top face is y = 0.
inline constexpr float kBoardMinX = -1.0f;
inline constexpr float kBoardMaxX = 12.0f;
inline constexpr float kBoardMinZ = -0.5f;
inline constexpr float kBoardMaxZ = 11.5f;
inline constexpr float kBoardThickness = 0.5f;
// The rim around the slab that keeps the die on the board.
inline constexpr float kRimHeight = 3.0f;
inline constexpr float kRimThickness = 0.5f;

inline s3d::Vec3 boardCentre() { return {(kBoardMinX + kBoardMaxX) / 2, 0, (kBoardMinZ + kBoardMaxZ) / 2}; }

// The overview camera, straight above the middle of the tiles, looking down.
inline constexpr float kCameraHeight = 13.0f;
inline constexpr float kCameraFieldOfView = 60.0f;
inline s3d::Vec3 overviewEye() { return {5.5f, kCameraHeight, 5.5f}; }

// The table under the board, from its centre: wider than the overview
// shows at 16:9 and beyond, so no sky shows around the board.
inline constexpr float kTableReachX = 16.0f;
inline constexpr float kTableReachZ = 10.0f;

// The die's body and how it is thrown. Half a box wide, it shows well from
// the overview; with this mass the fixed upward push lifts it about 1.6
// units, and with this spin and damping it rests about 2.3 s after a throw
// and lands on every face alike; the turn in flight makes the new face
// independent of the one that was up or underneath before (measured over
// thousands of seeded throws: see the die's fairness test, and the fairness
// bench for each state a die can be thrown from).
struct DieSettings {
  float size = 0.5f;  // edge length, units
  float mass = 6.0f;  // kilograms
  float drag = 0.2f;
  float angularDrag = 0.6f;
  float bounciness = 0.5f;  // the die's; the board's is kBoardBounciness
  float friction = 0.4f;    // the die's; the board's is kBoardFriction
  float torqueAmount = 25.0f;
  s3d::ForceMode forceMode = s3d::ForceMode::Force;
  // The die's throw turns it in flight by one of the cube's own turns,
  // which makes the new face independent of the old (DieApplyFource).
  bool turnInFlight = true;
};
inline constexpr float kBoardBounciness = 0.7f;
inline constexpr float kBoardFriction = 0.6f;

// The settings the board scene uses.
DieSettings boardDie();

// Where the die rests between games and where the stuck rescue drops it
// from: above the middle of the board, clear of the tokens' paths.
inline s3d::Vec3 dieHome() { return {5.5f, 1.2f, 5.5f}; }

}  // namespace scenes::board

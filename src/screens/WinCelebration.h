// The confetti a win throws: a fixed set of small cards, made once, that
// burst up from the middle of the board and flutter down around the end
// panel for a couple of seconds, then hide again. It runs on unscaled time,
// so a slowed or stopped game clock at the end does not freeze it, and its
// motion is a fixed pattern, so it draws on no random numbers the game
// itself uses.
#pragma once

#include "platform/core/Script.h"
#include "platform/render/Mesh.h"

#include <vector>

namespace s3d {
class GameObject;
}

class WinCelebration : public s3d::Script {
 public:
  static constexpr int kPieces = 64;
  static constexpr float kSeconds = 2.5f;

  explicit WinCelebration(s3d::GameObject& owner);

  // Makes the pieces, hidden, each a copy of this mesh in a colour of its own.
  void build(const s3d::Mesh& piece);
  // Starts the burst again from the beginning.
  void play();
  bool playing() const { return playing_; }
  const std::vector<s3d::GameObject*>& pieces() const { return pieces_; }

 protected:
  void update() override;
  bool idle() const override { return !playing_; }

 private:
  void place(int piece, float seconds);
  void hide();

  std::vector<s3d::GameObject*> pieces_;
  float elapsed_ = 0;
  bool playing_ = false;
};

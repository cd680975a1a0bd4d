// The players' panel beside the board's corner readouts: one row per seat
// with the colour its token stands on, the player's name and character, the
// box the token stands on, and which seat is to play. It also keeps what is
// drawn of the tokens readable: it tints each seat's token base in the
// seat's colour, and when tokens share a box it stands their drawn models
// side by side (the tokens themselves, which the game reads, stay put).
#pragma once

#include "board/GameConfi.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/core/Script.h"
#include "platform/math/Types.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

#include <cstdint>
#include <string>
#include <vector>

class MainGameObject;
class PlayerMovement;

// The child of a token that holds its drawn figure, and the base under it.
inline constexpr const char* kTokenModelObject = "tokenModel";
inline constexpr const char* kTokenBaseObject = "tokenBase";

struct Seat {
  int side = 1;
  std::string name;
  GameConfi::GameChars character = GameConfi::GameChars::KnighChar;
  s3d::Color colour;
  int box = 0;
  bool toPlay = false;
  s3d::GameObject* token = nullptr;
};

class PlayersPanel final : public s3d::Script {
 public:
  static constexpr int kMaxSeats = 4;
  // Drawn models of tokens on one box stand this far apart (units).
  static constexpr float kSpacing = 0.52f;

  struct Row {
    s3d::Ref<s3d::GameObject> root;
    s3d::Ref<s3d::Image> swatch;
    s3d::Ref<s3d::Text> name;
    s3d::Ref<s3d::Text> box;
  };

  explicit PlayersPanel(s3d::GameObject& owner) : Script(owner) {}

  s3d::Ref<MainGameObject> controller;
  std::vector<Row> rows;  // up to kMaxSeats, in seat order

  // The colour of a seat (1-based), clearly apart from the board's boxes.
  static s3d::Color seatColour(int side);
  // The seats of the game the controller runs, in order.
  static std::vector<Seat> seatsOf(const MainGameObject& controller);
  // How far the drawn model of each token stands from its token, in world
  // units on the board's plane, so that tokens on one box never overlap.
  static std::vector<s3d::Vec3> spreadOnShared(const std::vector<s3d::Vec3>& positions);

 protected:
  void update() override;
  bool idle() const override { return true; }
  bool updatesOnlyItself() const override { return true; }

 private:
  // What the rows and the drawn models were last made from: while it all
  // stands, the panel would draw the same again, so it is left as it is;
  // while only the tokens' poses change, only the drawn models follow.
  struct SeatInputs {
    s3d::Handle token;
    std::uint64_t stamp = 0;  // of the drawn model, which moves with its token
    int box = 0;
    GameConfi::GameChars character = GameConfi::GameChars::KnighChar;
    bool operator==(const SeatInputs&) const = default;
  };
  struct Inputs {
    s3d::Handle controller;
    int toPlay = 0;
    bool online = false;
    bool master = false;  // online, which side is this device's
    bool seatsChosen = false;
    std::string opponent;
    std::vector<GameConfi::Seat> chosen;
    std::vector<SeatInputs> seats;
  };

  void show(const std::vector<Seat>& seats);
  // Stands the drawn models of tokens on one box side by side; `tint` also
  // colours their bases. Answers whether it moved one.
  bool spread(const std::vector<Seat>& seats, bool tint);
  bool inputsStand(const MainGameObject& game);
  void rememberInputs(const MainGameObject& game);
  // After a walk's frame: the tokens' poses, the rest stands; unless the
  // drawn models moved since, they are those inputsStand read.
  void rememberPoses(const MainGameObject& game, bool modelsMoved);
  SeatInputs seatInputs(int side, s3d::GameObject& token);

  Inputs shownFrom_;
  std::vector<Seat> shownSeats_;
  bool shown_ = false;
  // Set by inputsStand: only the tokens' poses differ from what was shown.
  bool onlyTokensMoved_ = false;
  std::vector<std::uint64_t> posesSeen_;  // by inputsStand, seat by seat
  // Each side's movement, found once per token.
  std::vector<s3d::Ref<PlayerMovement>> movements_;
  // Each side's drawn model (kTokenModelObject), found once per token.
  std::vector<s3d::Ref<s3d::Transform>> models_;
  s3d::Transform* cachedModelOf(std::size_t index, s3d::GameObject& token);
};

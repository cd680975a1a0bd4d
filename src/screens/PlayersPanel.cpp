#include "screens/PlayersPanel.h"

#include "board/MainGameObject.h"
#include "board/PlayerMovement.h"
#include "platform/core/Transform.h"
#include "platform/net/Network.h"
#include "platform/render/MeshRenderer.h"
#include "screens/CharacterNames.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

using namespace s3d;

namespace {

Color hex(std::uint32_t rgb) {
  return {((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f, 1};
}

// Tokens nearer than this on the board's plane share a box.
constexpr float kSharedDistance = 0.45f;

bool nearOnThePlane(Vec3 d) {
  // Apart along either axis by the distance is apart: the length is never
  // below either side, and this spares working it out for most pairs.
  if (std::abs(d.x) >= kSharedDistance || std::abs(d.z) >= kSharedDistance) return false;
  return std::hypot(d.x, d.z) < kSharedDistance;
}

Transform* modelOf(GameObject& token) {
  for (Transform* child : token.transform().children()) {
    if (child->gameObject().name() == kTokenModelObject) return child;
  }
  return nullptr;
}

Transform* baseOf(Transform& model) {
  for (Transform* child : model.children()) {
    if (child->gameObject().name() == kTokenBaseObject) return child;
  }
  return nullptr;
}

}  // namespace

Color PlayersPanel::seatColour(int side) {
  // The accent orange and the secondary blue of the buttons, then a green
  // and a purple: none is the cream or the mint of the boxes.
  static const Color kColours[kMaxSeats] = {hex(0xC2410C), hex(0x2B6CB0), hex(0x2F855A), hex(0x7B3FA0)};
  const int index = side - 1;
  return index >= 0 && index < kMaxSeats ? kColours[index] : Color::white();
}

namespace {

// Online, the other player by the name they chose; "Opponent" until the
// room has told it.
std::string opponentName() {
  for (const PlayerInfo& other : Network::service().playerListOthers()) {
    if (!other.nickName.empty()) return other.nickName;
  }
  return "Opponent";
}

}  // namespace

std::vector<Seat> PlayersPanel::seatsOf(const MainGameObject& controller) {
  std::vector<Seat> seats;
  const bool online = GameConfi::isMultiplayerGame;
  // Online the room's master client plays side 1; against the computer the
  // player always does.
  const int ownSide = online && !Network::service().isMasterClient() ? 2 : 1;
  // The side's number, not whosTurn(), which tells only side 2 from the rest.
  const int toPlay = controller.sideToMove();
  // A game on one screen names its seats as they were chosen; the classic
  // game has the player and the computer.
  const std::vector<GameConfi::Seat>& chosen = controller.seatList();
  const bool onOneScreen = !online && !GameConfi::seats.empty();
  const int count = onOneScreen ? std::clamp(static_cast<int>(chosen.size()), 2, kMaxSeats) : 2;
  for (int side = 1; side <= count; ++side) {
    GameObject* token = controller.player(side);
    if (!token) continue;
    Seat seat;
    seat.side = side;
    if (onOneScreen) {
      const GameConfi::Seat& s = chosen[static_cast<std::size_t>(side - 1)];
      seat.name = !s.name.empty() ? s.name : (s.person ? "Player " + std::to_string(side) : "Computer");
    } else {
      seat.name = side == ownSide ? "You" : (online ? opponentName() : "Computer");
    }
    seat.colour = seatColour(side);
    seat.token = token;
    if (const auto* movement = token->getComponent<PlayerMovement>()) {
      seat.character = movement->myCharname;
      seat.box = movement->myCurrentNumber();
    }
    seat.toPlay = toPlay == side;
    seats.push_back(std::move(seat));
  }
  return seats;
}

std::vector<Vec3> PlayersPanel::spreadOnShared(const std::vector<Vec3>& positions) {
  std::vector<Vec3> offsets(positions.size(), Vec3(0));
  std::vector<int> group(positions.size(), -1);
  for (std::size_t i = 0; i < positions.size(); ++i) {
    if (group[i] >= 0) continue;
    std::vector<std::size_t> members{i};
    group[i] = static_cast<int>(i);
    for (std::size_t j = i + 1; j < positions.size(); ++j) {
      const Vec3 d = positions[j] - positions[i];
      if (group[j] < 0 && nearOnThePlane(d)) {
        group[j] = static_cast<int>(i);
        members.push_back(j);
      }
    }
    const std::size_t n = members.size();
    if (n < 2) continue;
    // Two or three in a row across the box, four in a square.
    for (std::size_t k = 0; k < n; ++k) {
      Vec3 offset(0);
      if (n == 4) {
        offset = {(static_cast<float>(k % 2) - 0.5f) * kSpacing, 0, (static_cast<float>(k / 2) - 0.5f) * kSpacing};
      } else {
        offset.x = (static_cast<float>(k) - static_cast<float>(n - 1) / 2) * kSpacing;
      }
      offsets[members[k]] = offset;
    }
  }
  return offsets;
}

void PlayersPanel::update() {
  const MainGameObject* game = controller.get();
  if (!game) return;
  if (shown_ && inputsStand(*game)) return;
  if (shown_ && onlyTokensMoved_) {
    // A walk: the rows read as before, and so do the seats' colours; only
    // the drawn models follow, and only the poses need remembering.
    for (std::size_t i = 0; i < shownSeats_.size(); ++i) shownSeats_[i].token = game->player(shownSeats_[i].side);
    rememberPoses(*game, spread(shownSeats_, false));
    return;
  }
  shownSeats_ = seatsOf(*game);
  show(shownSeats_);
  spread(shownSeats_, true);
  rememberInputs(*game);
}

namespace {

bool sameSeats(const std::vector<GameConfi::Seat>& a, const std::vector<GameConfi::Seat>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const GameConfi::Seat& x, const GameConfi::Seat& y) {
    return x.character == y.character && x.person == y.person && x.name == y.name;
  });
}

}  // namespace

Transform* PlayersPanel::cachedModelOf(std::size_t index, GameObject& token) {
  if (models_.size() <= index) models_.resize(index + 1);
  Transform* model = models_[index].get();
  // Looked for by name once a token, and again only when it is no longer
  // that token's child.
  if (!model || model->parent() != &token.transform()) {
    model = modelOf(token);
    models_[index] = model;
  }
  return model;
}

PlayersPanel::SeatInputs PlayersPanel::seatInputs(int side, GameObject& token) {
  const auto index = static_cast<std::size_t>(side - 1);
  if (movements_.size() <= index) movements_.resize(index + 1);
  PlayerMovement* movement = movements_[index].get();
  if (!movement || &movement->gameObject() != &token) {
    movement = token.getComponent<PlayerMovement>();
    movements_[index] = movement;
  }
  SeatInputs in;
  in.token = token.handle();
  const Transform* model = cachedModelOf(index, token);
  in.stamp = (model ? *model : token.transform()).worldStamp();
  if (movement) {
    in.box = movement->myCurrentNumber();
    in.character = movement->myCharname;
  }
  return in;
}

bool PlayersPanel::inputsStand(const MainGameObject& game) {
  onlyTokensMoved_ = false;
  const Inputs& was = shownFrom_;
  if (was.controller != game.handle() || was.online != GameConfi::isMultiplayerGame) return false;
  if (was.toPlay != game.sideToMove()) return false;
  if (was.online && (was.master != Network::service().isMasterClient() || was.opponent != opponentName())) return false;
  if (was.seatsChosen != !GameConfi::seats.empty() || !sameSeats(was.chosen, game.seatList())) return false;
  std::size_t n = 0;
  bool moved = false;
  for (int side = 1; side <= kMaxSeats; ++side) {
    GameObject* token = game.player(side);
    if (!token) continue;
    if (n >= was.seats.size()) return false;
    const SeatInputs now = seatInputs(side, *token);
    const SeatInputs& before = was.seats[n];
    if (now.token != before.token || now.box != before.box || now.character != before.character) return false;
    moved = moved || now.stamp != before.stamp;
    if (posesSeen_.size() <= n) posesSeen_.resize(n + 1);
    posesSeen_[n] = now.stamp;
    ++n;
  }
  if (n != was.seats.size()) return false;
  onlyTokensMoved_ = moved;
  return !moved;
}

void PlayersPanel::rememberInputs(const MainGameObject& game) {
  Inputs& now = shownFrom_;
  now.controller = game.handle();
  now.toPlay = game.sideToMove();
  now.online = GameConfi::isMultiplayerGame;
  now.seatsChosen = !GameConfi::seats.empty();
  now.master = now.online && Network::service().isMasterClient();
  now.opponent = now.online ? opponentName() : std::string();
  now.chosen = game.seatList();
  now.seats.clear();
  for (int side = 1; side <= kMaxSeats; ++side) {
    if (GameObject* token = game.player(side)) now.seats.push_back(seatInputs(side, *token));
  }
  shown_ = true;
}

void PlayersPanel::rememberPoses(const MainGameObject& game, bool modelsMoved) {
  if (!modelsMoved && posesSeen_.size() >= shownFrom_.seats.size()) {
    // The poses inputsStand has just read still stand.
    for (std::size_t n = 0; n < shownFrom_.seats.size(); ++n) shownFrom_.seats[n].stamp = posesSeen_[n];
    return;
  }
  std::size_t n = 0;
  for (int side = 1; side <= kMaxSeats && n < shownFrom_.seats.size(); ++side) {
    if (GameObject* token = game.player(side)) shownFrom_.seats[n++].stamp = seatInputs(side, *token).stamp;
  }
}
void PlayersPanel::show(const std::vector<Seat>& seats) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    Row& row = rows[i];
    GameObject* root = row.root.get();
    if (!root) continue;
    const bool shown = i < seats.size();
    if (root->activeSelf() != shown) root->setActive(shown);
    if (!shown) continue;
    const Seat& seat = seats[i];
    if (row.swatch && row.swatch->color() != seat.colour) row.swatch->setColor(seat.colour);
    const std::string name = seat.name + " (" + characterTitle(seat.character) + ")";
    if (row.name && row.name->text() != name) row.name->setText(name);
    std::string where = seat.box <= 0 ? std::string("Start") : "Box " + std::to_string(seat.box);
    if (seat.toPlay) where += "  -  to play";
    if (row.box && row.box->text() != where) row.box->setText(where);
  }
}

bool PlayersPanel::spread(const std::vector<Seat>& seats, bool tint) {
  // Most of a walk no two tokens share a box: every drawn model stands on
  // its token, and there is nothing to work out.
  bool shared = false;
  for (std::size_t i = 0; i < seats.size() && !shared; ++i) {
    const Vec3 a = seats[i].token->transform().position();
    for (std::size_t j = i + 1; j < seats.size() && !shared; ++j) {
      const Vec3 d = seats[j].token->transform().position() - a;
      shared = nearOnThePlane(d);
    }
  }
  std::vector<Vec3> offsets;
  if (shared) {
    std::vector<Vec3> positions;
    for (const Seat& seat : seats) positions.push_back(seat.token->transform().position());
    offsets = spreadOnShared(positions);
  }
  bool moved = false;
  for (std::size_t i = 0; i < seats.size(); ++i) {
    Transform* model = cachedModelOf(static_cast<std::size_t>(seats[i].side - 1), *seats[i].token);
    if (!model) continue;
    if (shared) {
      // The offset is on the board's plane; the token turns as it walks.
      const Quat turn = seats[i].token->transform().rotation();
      const Vec3 local = glm::inverse(turn) * offsets[i];
      if (glm::length(model->localPosition() - local) > 1e-4f) {
        model->setLocalPosition(local);
        moved = true;
      }
    } else if (glm::length(model->localPosition()) > 1e-4f) {
      model->setLocalPosition(Vec3(0));
      moved = true;
    }
    if (!tint) continue;
    if (Transform* base = baseOf(*model)) {
      if (auto* renderer = base->gameObject().getComponent<MeshRenderer>(); renderer && renderer->color() != seats[i].colour) {
        renderer->setColor(seats[i].colour);
      }
    }
  }
  return moved;
}

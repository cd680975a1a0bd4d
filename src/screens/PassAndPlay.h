// The screen of a game on one screen: two to four seats, each with its own
// typed name, its own character (never two seats with one) and a person or
// the computer throwing for it, the house rules and the tokens' speed.
// "Play" hands the choice to the board through the game's settings. The
// names are cleaned as the online name is (no control characters, at most
// its length), "Player N" for a seat left blank, and remembered in the
// stored settings for the next visit.
#pragma once

#include "board/GameConfi.h"
#include "board/RuleSet.h"
#include "platform/core/Ref.h"
#include "platform/core/Script.h"
#include "platform/core/GameObject.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"

#include <array>
#include <string>

class PassAndPlay : public s3d::Script {
 public:
  static constexpr int kMaxSeats = 4;

  explicit PassAndPlay(s3d::GameObject& owner);

  // Scene settings: the lines that show the choice, each seat's name field
  // and its controls (shown only while the seat plays).
  std::array<s3d::Ref<s3d::Text>, kMaxSeats> seatLines;
  std::array<s3d::Ref<s3d::InputField>, kMaxSeats> nameFields;
  std::array<s3d::Ref<s3d::GameObject>, kMaxSeats> characterButtons;
  std::array<s3d::Ref<s3d::GameObject>, kMaxSeats> kindButtons;
  s3d::Ref<s3d::Text> rulesLine;

  // The stored settings' key of a seat's remembered name (seat from 0).
  static std::string nameKey(int seat);
  // The name a seat plays under: the typed one cleaned, or "Player N".
  static std::string seatName(int seat, const std::string& typed);

  // --- The controls ------------------------------------------------------
  void onSeats();                 // 2, 3, 4 seats, then 2 again
  void onSeatKind(int seat);      // person or computer
  void onSeatCharacter(int seat); // the next character no other seat has
  void onSixAgain();
  void onBounce();
  void onStartNeed();   // any value, a 6, a 1 or a 6
  void onFirstPlayer(); // seat 1, random, alternating
  void onSpeed();       // 1, 2, 4 boxes a second
  void onPlay();
  void onBack();

  // --- Read-only views ---------------------------------------------------
  int seats() const { return seats_; }
  const GameConfi::Seat& seat(int index) const { return seat_[static_cast<std::size_t>(index)]; }
  const boardRules::RuleSet& rules() const { return rules_; }
  int speed() const { return speed_; }

 protected:
  void start() override;
  void update() override;
  bool idle() const override { return true; }

 private:
  bool takenByAnother(int seat, GameConfi::GameChars character) const;
  // The seats' names from their fields, remembered for the next visit.
  void takeNames();
  void show();

  int seats_ = 2;
  std::array<GameConfi::Seat, kMaxSeats> seat_{};
  boardRules::RuleSet rules_;
  int speed_ = 1;
};

/*
 * Lets friends set up a shared-screen game by cycling through choices. The screen works on its own
 * copies, seat_, seats_, rules_ and speed_: a choice control changes one of them and calls show,
 * which redraws the lines from them. Only onPlay writes the copies to GameConfi and the stored
 * settings, so onBack drops them. Typed names stay in their input fields until onPlay calls
 * takeNames. Seats are counted from 0 in the code but from 1 in texts, keys and operation names.
 */
#include "screens/PassAndPlay.h"

#include "board/TokenSpeed.h"
#include "online/PlayerNickname.h"
#include "platform/core/Scene.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/storage/StoredSettings.h"
#include "screens/CharacterNames.h"


using namespace s3d;

PassAndPlay::PassAndPlay(GameObject& owner) : Script(owner) {
  registerOperation("onSeats", [this] { onSeats(); });
  for (int seat = 0; seat < kMaxSeats; ++seat) {
    // seat is captured by value, since a reference would dangle once the loop ends. Seat 0 is
    // reached by onSeatKind1 and onSeatCharacter1, seat 3 by onSeatKind4 and onSeatCharacter4.
    registerOperation(fmt::format("onSeatKind{}", seat + 1), [this, seat] { onSeatKind(seat); });
    registerOperation(fmt::format("onSeatCharacter{}", seat + 1), [this, seat] { onSeatCharacter(seat); });
  }
  registerOperation("onSixAgain", [this] { onSixAgain(); });
  registerOperation("onBounce", [this] { onBounce(); });
  registerOperation("onStartNeed", [this] { onStartNeed(); });
  registerOperation("onFirstPlayer", [this] { onFirstPlayer(); });
  registerOperation("onSpeed", [this] { onSpeed(); });
  registerOperation("onPlay", [this] { onPlay(); });
  registerOperation("onBack", [this] { onBack(); });
}

void PassAndPlay::start() {
  // Two friends by default, each with a character of their own; the other
  // seats wait with the computer throwing for them.
  constexpr GameConfi::GameChars kFirst[kMaxSeats] = {GameConfi::GameChars::Spider, GameConfi::GameChars::Minotaur,
                                                      GameConfi::GameChars::Bird, GameConfi::GameChars::Horse};
  for (int seat = 0; seat < kMaxSeats; ++seat) {
    // The names typed on an earlier visit; a blank field shows the seat's
    // number as its hint.
    const std::string remembered = playerNickname::clean(StoredSettings::getString(nameKey(seat)));
    // The values are the character, whether a person throws, and the name; seats 0 and 1 start as
    // people.
    seat_[static_cast<std::size_t>(seat)] = {kFirst[seat], seat < 2, seatName(seat, remembered)};
    if (InputField* field = nameFields[static_cast<std::size_t>(seat)].get()) {
      field->setText(remembered);
      field->setPlaceholder(seatName(seat, ""));
      field->setCharacterLimit(static_cast<int>(playerNickname::kMaxLength));
    }
  }
  rules_ = GameConfi::rules;
  speed_ = tokenSpeed::stored();
  show();
}

std::string PassAndPlay::nameKey(int seat) { return fmt::format("passAndPlayName{}", seat + 1); }

std::string PassAndPlay::seatName(int seat, const std::string& typed) {
  const std::string name = playerNickname::clean(typed);
  return name.empty() ? fmt::format("Player {}", seat + 1) : name;
}

// Reads the fields of seats that are not playing too, so a name typed before the count was lowered
// is kept. A blank field is stored as an empty text while the seat plays as "Player N", so the
// default does not come back as a typed name.
void PassAndPlay::takeNames() {
  for (int seat = 0; seat < kMaxSeats; ++seat) {
    InputField* field = nameFields[static_cast<std::size_t>(seat)].get();
    if (!field) continue;
    const std::string typed = playerNickname::clean(field->text());
    field->setText(typed);
    seat_[static_cast<std::size_t>(seat)].name = seatName(seat, typed);
    // An unchanged name is not written again. A failed write costs only the next visit, since the
    // seat already has the name.
    if (StoredSettings::getString(nameKey(seat)) == typed) continue;
    if (!StoredSettings::setString(nameKey(seat), typed)) {
      log::warn("pass and play: the name of seat {} could not be kept for the next visit ({})", seat + 1,
                StoredSettings::lastWriteError());
    }
  }
}

void PassAndPlay::update() {
  if (Input::getKeyUp(Key::Escape)) onBack();
}

void PassAndPlay::onSeats() {
  seats_ = seats_ == kMaxSeats ? 2 : seats_ + 1;
  show();
}

void PassAndPlay::onSeatKind(int seat) {
  if (seat < 0 || seat >= kMaxSeats) return;
  seat_[static_cast<std::size_t>(seat)].person = !seat_[static_cast<std::size_t>(seat)].person;
  show();
}

// Looks only at seats that play, so a waiting seat does not block its character. A seat that joins
// later may therefore share one, which onPlay sorts out.
bool PassAndPlay::takenByAnother(int seat, GameConfi::GameChars character) const {
  for (int other = 0; other < seats_; ++other) {
    if (other != seat && seat_[static_cast<std::size_t>(other)].character == character) return true;
  }
  return false;
}

void PassAndPlay::onSeatCharacter(int seat) {
  if (seat < 0 || seat >= kMaxSeats) return;
  GameConfi::Seat& chosen = seat_[static_cast<std::size_t>(seat)];
  int index = static_cast<int>(chosen.character);
  // The search wraps after the last character. At most three other seats play, so among eight
  // characters a free one turns up by the fourth step. With Spider in seat 0 and Minotaur in seat
  // 1, a press for seat 0 skips Minotaur and takes Astronaut.
  for (int step = 0; step < GameConfi::kCharacterCount; ++step) {
    index = (index + 1) % GameConfi::kCharacterCount;
    if (!takenByAnother(seat, static_cast<GameConfi::GameChars>(index))) break;
  }
  chosen.character = static_cast<GameConfi::GameChars>(index);
  show();
}

void PassAndPlay::onSixAgain() {
  rules_.throwAgainOnSix = !rules_.throwAgainOnSix;
  show();
}

void PassAndPlay::onBounce() {
  rules_.bounceBack = !rules_.bounceBack;
  show();
}

void PassAndPlay::onStartNeed() {
  using Need = boardRules::RuleSet::StartNeed;
  rules_.startNeed = rules_.startNeed == Need::Any ? Need::Six : rules_.startNeed == Need::Six ? Need::OneOrSix : Need::Any;
  show();
}

void PassAndPlay::onFirstPlayer() {
  using First = boardRules::RuleSet::FirstPlayer;
  rules_.firstPlayer = rules_.firstPlayer == First::Fixed    ? First::Random
                       : rules_.firstPlayer == First::Random ? First::Alternating
                                                             : First::Fixed;
  show();
}

void PassAndPlay::onSpeed() {
  // A stored speed other than 1, 2 or 4 goes to 1 on the first press.
  speed_ = speed_ == 1 ? 2 : speed_ == 2 ? 4 : 1;
  show();
}

void PassAndPlay::onPlay() {
  // Seats that came to share a character when the count grew are moved on
  // to one of their own.
  for (int seat = 0; seat < seats_; ++seat) {
    // The lower seat of a pair is the one that moves. If seat 0 took Bird while seat 2 waited with
    // it, and seat 2 then joined, seat 0 goes on to the next free character and the check for seat
    // 2 passes.
    if (takenByAnother(seat, seat_[static_cast<std::size_t>(seat)].character)) onSeatCharacter(seat);
  }
  takeNames();
  // Copies only the playing seats, with the names takeNames has just filled in, hence the order.
  GameConfi::seats.assign(seat_.begin(), seat_.begin() + seats_);
  GameConfi::rules = rules_;
  GameConfi::isMultiplayerGame = false;
  GameConfi::charPlayer1 = seat_[0].character;
  GameConfi::charPlayer2 = seat_[1].character;
  tokenSpeed::store(speed_);
  log::info("pass and play: {} seats, rules {}, speed {}", seats_, boardRules::ruleSetName(rules_), speed_);
  SceneManager::loadScene("boardGame");
}

void PassAndPlay::onBack() { SceneManager::loadScene("StartGame"); }

void PassAndPlay::show() {
  for (int seat = 0; seat < kMaxSeats; ++seat) {
    const auto i = static_cast<std::size_t>(seat);
    const bool playing = seat < seats_;
    // A seat that does not play has nothing to choose.
    for (const Ref<GameObject>& control : {characterButtons[i], kindButtons[i]}) {
      if (control && control->activeSelf() != playing) control->setActive(playing);
    }
    if (InputField* field = nameFields[i].get(); field && field->gameObject().activeSelf() != playing) {
      field->gameObject().setActive(playing);
    }
    const Ref<Text>& line = seatLines[i];
    if (!line) continue;
    const GameConfi::Seat& s = seat_[i];
    line->setText(playing ? fmt::format("{}, {}", characterTitle(s.character), s.person ? "a person" : "the computer")
                          : fmt::format("Player {}: not playing", seat + 1));
  }
  if (!rulesLine) return;
  using Need = boardRules::RuleSet::StartNeed;
  using First = boardRules::RuleSet::FirstPlayer;
  // The plural is built from an ending: 1 gives "1 box", 2 gives "2 boxes".
  rulesLine->setText(fmt::format(
      "{} seats. Another throw after a 6: {}. Bounce back from 100: {}.\nTo leave the start: {}. First to throw: {}. "
      "Token speed: {} box{} a second.",
      seats_, rules_.throwAgainOnSix ? "on" : "off", rules_.bounceBack ? "on" : "off",
      rules_.startNeed == Need::Any ? "any value" : rules_.startNeed == Need::Six ? "a 6" : "a 1 or a 6",
      rules_.firstPlayer == First::Fixed ? "Player 1" : rules_.firstPlayer == First::Random ? "random" : "taking turns",
      speed_, speed_ == 1 ? "" : "es"));
}

// The online character selection. Each player taps a model; both devices
// see both choices, each marked by the player's nickname label moved over
// the chosen model; a character held by either side cannot be picked.
// When both have pressed play, the master client loads the board for both.
//
// Two taps on the same free character, one on each device, can both be
// sent before either arrives. The room delivers calls to all in one order
// to every device, and every device applies the same rule to that order: a
// choice of the character the other side holds is dropped. So both devices
// drop the same (later) choice, and the two sides never hold one character.
//
// The other player leaving, or this device losing its own connection, is
// shown on the blocker and leads back to the main menu two seconds later.
#pragma once

#include "board/GameConfi.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/core/Script.h"
#include "platform/core/Transform.h"
#include "platform/net/NetworkView.h"
#include "platform/ui/Text.h"

#include <cstdint>
#include <string>
#include <vector>

class UserSelectionUIHandler : public s3d::Script {
 public:
  // The view id the selection screen carries on both devices.
  static constexpr int kViewId = 3;
  static constexpr float kTapRayLength = 100.0f;

  // Scene settings.
  s3d::Ref<s3d::Text> user1Txt;
  s3d::Ref<s3d::Text> user2Txt;
  s3d::Ref<s3d::Transform> parentGO;
  std::vector<s3d::Ref<s3d::GameObject>> allChars;
  s3d::Ref<s3d::GameObject> blockerGameObj;
  s3d::Ref<s3d::Text> blockerText;
  s3d::Ref<s3d::GameObject> playBtn;

  explicit UserSelectionUIHandler(s3d::GameObject& owner);

  void OnStartGameBtn();
  void OnExitBtn();

  // What a tap on a model does (the frame's tap calls it too).
  void tapCharacter(GameConfi::GameChars character) { UpadteUserById(static_cast<int>(character), false); }
  int readyCount() const { return playerReadyCount; }

 protected:
  void start() override;
  void update() override;
  void onDestroy() override;

 private:
  void UpadteUserById(int charId, bool isInitPhase);
  void RPC_UpdateUserSelection(std::int32_t charId, bool isMasterClient);
  // Moves a side's name label over the character it holds.
  void showChoice(bool isMasterClient, GameConfi::GameChars character);
  void RPC_PlayerReady();
  void ExitMultiplayerGame();
  void OnUserExit(std::string userName);
  void OnConnectionLost(std::string cause);
  // The other's link dropped and its seat is kept: the screen waits for it,
  // counting down; back, it hears whether we were ready.
  void OnPlayerAway(std::string userName, int msLeft);
  void OnPlayerBack(std::string userName);
  void showAwayCountDown();
  void ShowBlocker(bool val, const std::string& message);

  s3d::Ref<s3d::NetworkView> pv;
  std::int32_t playerReadyCount = 0;
  // The actors already counted as ready: a device's second press (or a
  // repeated message) counts once.
  std::vector<int> readyActors_;
  bool readySent_ = false;
  std::string awayName_;
  double awayUntil_ = 0;  // unscaled time the other's seat is given up; 0: not away
};

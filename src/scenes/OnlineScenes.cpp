#include "scenes/OnlineScenes.h"

#include "board/GameConfi.h"
#include "online/MultiPlayerCharInfo.h"
#include "online/NetConnect.h"
#include "online/NetRoomFn.h"
#include "online/PlayerNickname.h"
#include "online/UiHandler.h"
#include "online/UserSelectionUIHandler.h"
#include "models/Characters.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/net/NetworkView.h"
#include "platform/physics/Camera.h"
#include "platform/physics/Collider.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "scenes/ScreenKit.h"
#include "scenes/SelectionStage.h"
#include "screens/CharacterNames.h"

using namespace s3d;

namespace scenes {
namespace {

void buildLobby() {
  GameObject& camera = createObject("Main Camera");
  camera.setTag("MainCamera");
  camera.transform().setPosition({0, 1, -10});
  camera.addComponent<Camera>().setBackgroundColor({0.557f, 0.788f, 0.941f, 1});

  // The screen comes first: starts run in creation order, and a client
  // still connected from an earlier visit is told so in NetConnect's start,
  // which the screen must already be listening to.
  auto& lobby = createObject("UiHandler").addComponent<UiHandler>();
  createObject("NetConnect").addComponent<NetConnect>();
  GameObject& roomObject = createObject("NetRoomFn");
  auto& rooms = roomObject.addComponent<NetRoomFn>();
  (void)rooms;

  GameObject& ui = kit::canvas("LobbyCanvas");
  // Raised by 40 from the middle, clear of the banner at the foot.
  GameObject& first = kit::panel(ui, "matchMakingPanel", {0.5f, 0.5f}, {0, 40}, {560, 520});
  kit::label(first, "lobbyTitle", "Play online", {0.5f, 1}, {0, -50}, {520, 60}, 48);
  kit::label(first, "nickNameLabel", "Your name", {0.5f, 1}, {-150, -120}, {140, 56}, 26);
  GameObject& nameBox = kit::panel(first, "nickNameField", {0.5f, 1}, {70, -120}, {300, 56}, Color::white());
  auto& nameField = nameBox.addComponent<InputField>();
  nameField.setPlaceholder("Type a name");
  nameField.setCharacterLimit(static_cast<int>(playerNickname::kMaxLength));
  lobby._nickNameField = nameField;
  lobby._findMatchBtn = kit::button(first, lobby, "OnFindMatchBtn", "Find a match", {0.5f, 1}, {0, -200}, {440, 70});
  lobby._cancelMatchBtn = kit::button(first, lobby, "OnShowLobbyBtn", "Cancel", {0.5f, 1}, {0, -200}, {440, 70},
                                      kit::kSecondary, "cancelMatchButton");
  lobby._vsFrndBtn = kit::button(first, lobby, "OnVsFriendsBtn", "Play with a friend", {0.5f, 1}, {0, -280},
                                 {440, 70});
  lobby._searchText = kit::label(first, "searchText", "", {0.5f, 1}, {0, -280}, {500, 50}, 28);
  kit::button(first, lobby, "OnMainMenuBtn", "Main menu", {0.5f, 1}, {0, -420}, {300, 60}, kit::kSecondary);
  lobby._matchMakingPanel = first;

  GameObject& friends = kit::panel(ui, "vsFriendPanel", {0.5f, 0.5f}, {0, 0}, {620, 500});
  kit::label(friends, "friendTitle", "Play with a friend", {0.5f, 1}, {0, -56}, {580, 60}, 40);
  kit::button(friends, lobby, "OnCreateRoomBtn", "Create a room", {0.5f, 1}, {0, -140}, {440, 70});
  GameObject& field = kit::panel(friends, "joinRoomName", {0.5f, 1}, {0, -240}, {440, 60}, Color::white());
  auto& input = field.addComponent<InputField>();
  input.setPlaceholder("Room name");
  input.setCharacterLimit(64);
  lobby._joinRoomName = input;
  kit::button(friends, lobby, "OnJoinRoomBtn", "Join", {0.5f, 1}, {0, -320}, {300, 64});
  kit::button(friends, lobby, "OnShowLobbyBtn", "Back", {0.5f, 1}, {0, -410}, {300, 56}, kit::kSecondary,
              "friendBackButton");
  lobby._vsFriendPanel = friends;

  GameObject& room = kit::panel(ui, "friendRoomPanel", {0.5f, 0.5f}, {0, 0}, {620, 460});
  kit::label(room, "roomTitle", "Tell your friend this room name", {0.5f, 1}, {0, -56}, {580, 50}, 30);
  lobby._createdRoomName = kit::label(room, "createdRoomName", "", {0.5f, 1}, {0, -130}, {580, 80}, 60);
  lobby._user1Txt = kit::label(room, "user1Txt", "", {0.5f, 1}, {0, -220}, {580, 44}, 28);
  lobby._user2Txt = kit::label(room, "user2Txt", "", {0.5f, 1}, {0, -270}, {580, 44}, 28);
  kit::button(room, lobby, "OnShowLobbyBtn", "Leave the room", {0.5f, 1}, {0, -370}, {360, 60}, kit::kSecondary,
              "leaveRoomButton");
  lobby._friendRoomPanel = room;

  // Above the panels, in their ink: the foot of the screen is the banner's.
  lobby._errorText = kit::label(ui, "errorText", "", {0.5f, 1}, {0, -36}, {1000, 50}, 30);

  GameObject* blockerRoot = nullptr;
  GameObject& blocker = kit::prompt(ui, "blockerObj", {720, 300}, &blockerRoot);
  lobby._blockerText = kit::label(blocker, "blockerText", "Loading...", {0.5f, 1}, {0, -90}, {680, 120}, 32);
  lobby._blockerCloseBtn = kit::button(blocker, lobby, "OnBlockerCloseBtn", "Close", {0.5f, 0}, {0, 56}, {260, 60},
                                       kit::kSecondary);
  lobby._blockerObj = *blockerRoot;
}

// How far under a model's feet its name stands.
constexpr float kOnlineNameDrop = 0.2f;

// Where a side's name label stands over a model: just above its head.
float labelHeight(GameConfi::GameChars character) {
  return figureHeight(character) * kOnlineModelScale + kOnlineLabelGap;
}

void buildOnlineSelection() {
  GameObject& camera = createObject("Main Camera");
  camera.setTag("MainCamera");
  camera.transform().setPosition({0, kOnlineCameraY, kOnlineCameraZ});
  camera.addComponent<Camera>().setBackgroundColor({0.557f, 0.788f, 0.941f, 1});
  // The row stands on the selections' floor; the sun's shadows gather on it.
  focusSelectionShadows(addSelectionLight(camera), {0, kOnlineModelScale * 0.4f - kOnlineCameraY, -kOnlineCameraZ},
                        kOnlineModelSpacing * 5);
  addSelectionFloor({0, 0, kOnlineCameraZ}, -kOnlineCameraZ * 10);

  GameObject& screen = createObject("UserSelectionUIHandler");
  screen.addComponent<NetworkView>(UserSelectionUIHandler::kViewId);
  auto& selection = screen.addComponent<UserSelectionUIHandler>();

  // Eight models in a row, each marked with its character. A side's name
  // label takes the x and y of the model it chose, so each model's object
  // stands where its label belongs, over its head; the figure hangs below
  // it, and the collider a tap finds covers the figure.
  GameObject& parent = createObject("onlineChars");
  for (int i = 0; i < GameConfi::kCharacterCount; ++i) {
    const auto character = static_cast<GameConfi::GameChars>(i);
    const float over = labelHeight(character);
    GameObject& m = createObject(gameCharName(character), &parent.transform());
    m.transform().setPosition({onlineModelX(i), over, 0});
    m.addComponent<BoxCollider>(Vec3(kOnlineModelSpacing, over, 1.0f), Vec3(0, -over / 2, 0));
    m.addComponent<MultiPlayerCharInfo>().gameChar = character;
    GameObject& figure = createObject(gameCharName(character) + " figure", &m.transform());
    figure.transform().setLocalPosition({0, -over, 0});
    figure.transform().setLocalScale(Vec3(kOnlineModelScale));
    figure.transform().setEulerAngles({0, 180 + showTurn(character), 0});
    figure.addComponent<MeshRenderer>(models::figureOf(gameCharName(character)), Color{0.8f, 0.8f, 0.8f, 1});
    // The character's name at its feet, as the other selection shows it.
    GameObject& name = createObject(gameCharName(character) + " name", &m.transform());
    name.transform().setLocalPosition({0, -over - kOnlineNameDrop, 0});
    name.addComponent<Text>(characterTitle(character)).setFontSize(22);
  }
  selection.parentGO = parent.transform();

  // The two nickname labels stand in the world over each side's model,
  // from the start over the characters each side begins with.
  const auto over = [](GameConfi::GameChars c) { return Vec3(onlineModelX(static_cast<int>(c)), labelHeight(c), 0); };
  GameObject& label1 = createObject("user1Txt");
  label1.transform().setPosition(over(GameConfi::GameChars::Spider));
  selection.user1Txt = label1.addComponent<Text>("");
  GameObject& label2 = createObject("user2Txt");
  label2.transform().setPosition(over(GameConfi::GameChars::Minotaur));
  selection.user2Txt = label2.addComponent<Text>("");

  GameObject& ui = kit::canvas("OnlineSelectionCanvas");
  kit::label(ui, "selectionTitle", "Tap a character", {0.5f, 1}, {0, -50}, {800, 60}, 40);
  // High enough to stay clear of the banner at the foot of the screen.
  selection.playBtn = kit::button(ui, selection, "OnStartGameBtn", "Play", {0.5f, 0}, {140, 160}, {240, 70});
  kit::button(ui, selection, "OnExitBtn", "Exit", {0.5f, 0}, {-140, 160}, {240, 70}, kit::kSecondary);
  GameObject* blockerRoot = nullptr;
  GameObject& blocker = kit::prompt(ui, "blockerGameObj", {720, 240}, &blockerRoot);
  selection.blockerText = kit::label(blocker, "blockerText", "", {0.5f, 0.5f}, {0, 0}, {680, 120}, 32);
  selection.blockerGameObj = *blockerRoot;
}

}  // namespace

void registerOnlineScenes() {
  SceneManager::registerScene(kLobbyScene, buildLobby);
  SceneManager::registerScene(kOnlineSelectionScene, buildOnlineSelection);
}

}  // namespace scenes

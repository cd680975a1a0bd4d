// Keeps the character selection honest about what it shows: the carousel's
// arrows appear only while the camera faces the carousel (stepping a
// carousel out of view would choose a model the player never saw), the
// confirm control only while the camera rests and what it shows may be
// chosen (never the player's own character as the opponent), and a caption
// under the model names the character in view.
#pragma once

#include "board/GameConfi.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/core/Script.h"
#include "platform/ui/Text.h"

class Camera_Rotate;
class CharSelection;

class SelectionInView : public s3d::Script {
 public:
  struct Stage {
    s3d::Ref<s3d::GameObject> group;   // shown while this stage is chosen
    s3d::Ref<CharSelection> carousel;
    s3d::Ref<s3d::GameObject> arrows;  // the carousel's two arrows
    s3d::Ref<s3d::GameObject> confirm;
  };

  explicit SelectionInView(s3d::GameObject& owner) : Script(owner) {}

  s3d::Ref<Camera_Rotate> viewer;
  Stage player;
  Stage opponent;
  s3d::Ref<s3d::Text> caption;

  // The character the camera shows now; false while it turns or there is
  // nothing to show.
  bool characterInView(GameConfi::GameChars& out) const;

 protected:
  void lateUpdate() override;
};

/*
 * Turns a die to preset x and z angles on request.
 */
#include "screens/demo/DiceTest.h"

#include "platform/log/Log.h"

using namespace s3d;

DiceTest::DiceTest(GameObject& owner) : Script(owner) {
  registerOperation("OnBtnClick", [this] { OnBtnClick(); });
}

void DiceTest::OnBtnClick() {
  if (!diceObj) {
    log::warn("DiceTest on \"{}\": no die to turn", gameObject().name());
    return;
  }
  Transform& t = diceObj->transform();
  // The angles are set together, so the current y is read back and passed through.
  t.setEulerAngles({rotateX, t.eulerAngles().y, rotateZ});
}

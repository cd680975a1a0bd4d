/*
 * Passes the viewer camera's drag and reset notifications on to the models, with the hub enabled
 * last serving as the shared myInstance.
 */
#include "screens/Event_Master.h"

Event_Master::Event_Master(s3d::GameObject& owner) : s3d::Script(owner) {}

void Event_Master::onEnable() { myInstance = this; }

void Event_Master::callEventDragEnableDisable(bool enableDrag) {
  if (EventDragEnableDisable.empty()) return;
  EventDragEnableDisable.raise(enableDrag);
}

void Event_Master::callEventResetButtonPressed() {
  if (EventResetButtonPressed.empty()) return;
  EventResetButtonPressed.raise();
}

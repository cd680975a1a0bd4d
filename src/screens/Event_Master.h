// The selection scene's small event hub. The character viewer camera raises
// its two notifications through the hub of the current scene
// (Event_Master::myInstance); every character model listens:
//   - the drag notification, with false when the camera starts a turn and
//     true when it has finished (a model resets 2 seconds after a false);
//   - the reset notification, from the reset button (a model resets at once).
#pragma once

#include "platform/core/Ref.h"
#include "platform/core/Script.h"
#include "platform/core/StaticEvent.h"

class Event_Master : public s3d::Script {
 public:
  // The handler types: every subscriber is called, in subscription order.
  using GeneralEventHandler = void(bool enableDrag);
  using ResetEventHandler = void();

  explicit Event_Master(s3d::GameObject& owner);

  // The hub of the current scene: set each time a hub's object is enabled;
  // never cleared (it reads empty once that hub is gone).
  static inline s3d::Ref<Event_Master> myInstance;

  // Subscribing and unsubscribing; a handler is matched by its target and
  // method, and unsubscribing removes the last subscription of the pair.
  template <class T>
  void subscribeDragEnableDisable(T* target, void (T::*method)(bool)) {
    EventDragEnableDisable.subscribe(target, method);
  }
  template <class T>
  void unsubscribeDragEnableDisable(T* target, void (T::*method)(bool)) {
    EventDragEnableDisable.unsubscribe(target, method);
  }
  template <class T>
  void subscribeResetButtonPressed(T* target, void (T::*method)()) {
    EventResetButtonPressed.subscribe(target, method);
  }
  template <class T>
  void unsubscribeResetButtonPressed(T* target, void (T::*method)()) {
    EventResetButtonPressed.unsubscribe(target, method);
  }

  // Calls every subscriber; with none, nothing happens.
  void callEventDragEnableDisable(bool enableDrag);
  void callEventResetButtonPressed();

  std::size_t dragSubscriberCount() const { return EventDragEnableDisable.count(); }
  std::size_t resetSubscriberCount() const { return EventResetButtonPressed.count(); }

 protected:
  void onEnable() override;

 private:
  s3d::StaticEvent<bool> EventDragEnableDisable;
  s3d::StaticEvent<> EventResetButtonPressed;
};

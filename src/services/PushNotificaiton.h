// Listens to push messaging for the device's registration token and for
// incoming messages, and only writes debug lines about them. The token's
// value is never written anywhere. Made and started by GameServiceHandler;
// it stops listening when it goes away.
#pragma once

#include <string>

#include "platform/services/PushMessaging.h"

class PushNotificaiton {
 public:
  PushNotificaiton() = default;
  ~PushNotificaiton();
  PushNotificaiton(const PushNotificaiton&) = delete;
  PushNotificaiton& operator=(const PushNotificaiton&) = delete;

  void StartPushNotification();
  void StopPushNotification();

 private:
  void OnTokenReceived(std::string token);
  void OnMessageReceived(s3d::PushMessage message);
};

/*
 * Subscribes to push tokens and messages under its own address and logs their arrival.
 * StartPushNotification must run before anything is received.
 */
#include "services/PushNotificaiton.h"

#include <utility>

#include "platform/log/Log.h"
#include "platform/services/Services.h"

PushNotificaiton::~PushNotificaiton() { StopPushNotification(); }

void PushNotificaiton::StartPushNotification() {
  s3d::PushMessaging& push = s3d::Services::push();
  push.addTokenReceived(this, [this](std::string token) { OnTokenReceived(std::move(token)); });
  push.addMessageReceived(this, [this](s3d::PushMessage message) { OnMessageReceived(std::move(message)); });
}

// The subscribed handlers capture this, so the destructor calls this too; they must not outlive
// the object. Removal uses the same key, this, that was given when subscribing.
void PushNotificaiton::StopPushNotification() {
  s3d::PushMessaging& push = s3d::Services::push();
  push.removeTokenReceived(this);
  push.removeMessageReceived(this);
}

void PushNotificaiton::OnTokenReceived(std::string /*token*/) {
  // The token is the device's secret: its arrival is all the log may say.
  s3d::log::debug("Received a push registration token");
}

void PushNotificaiton::OnMessageReceived(s3d::PushMessage message) {
  s3d::log::debug("Received a new message from: {}", message.from);
}

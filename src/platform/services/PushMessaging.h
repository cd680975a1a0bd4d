// The push messaging service as the scripts see it: the device's
// registration token and incoming messages. Handlers run on the main
// thread, between frames. The token is a secret of the device: handlers
// must not log or show it.
#pragma once

#include <functional>
#include <map>
#include <string>

namespace s3d {

struct PushMessage {
  std::string from;  // the sender
  std::string messageId;
  std::string title;
  std::string body;
  std::map<std::string, std::string> data;
};

class PushMessaging {
 public:
  using TokenHandler = std::function<void(std::string token)>;
  using MessageHandler = std::function<void(PushMessage message)>;

  virtual ~PushMessaging() = default;

  // Handlers are identified by a key of the caller's choosing (usually the
  // subscriber's address); adding under a key already present replaces it.
  // A token handler is told the registration token soon after it is added.
  virtual void addTokenReceived(const void* key, TokenHandler handler) = 0;
  virtual void removeTokenReceived(const void* key) = 0;
  virtual void addMessageReceived(const void* key, MessageHandler handler) = 0;
  virtual void removeMessageReceived(const void* key) = 0;
};

}  // namespace s3d

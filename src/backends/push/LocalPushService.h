// Our own push messaging service. The device's registration token is made
// once and kept in the data folder, readable by this user only (a file an
// older version left open to others is tightened); two first starts on one
// folder agree on one token; it is never written to the log. Messages arrive through a local inbox: JSON files
// dropped into the inbox folder of the data folder, read every pollSeconds
// (on a thread of the service, or between frames with inline workers), or
// handed in with deliver(). Handlers run on the main thread, and a message
// file leaves the inbox only after they have: a run that ends first, or a
// message that finds no listener, leaves it for later.
//
// A message file:
//   {"from": "news", "messageId": "m1", "notification": {"title": "...", "body": "..."},
//    "data": {"key": "text"}}
// "from" is required; a file that is not such a message (unreadable, too
// large, a FIFO or a folder) is renamed to NAME.rejected, or
// NAME.rejected.2 and on when that is taken, with a log line, and nothing
// of it is lost.
#pragma once

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "backends/ServiceWorker.h"
#include "platform/services/PushMessaging.h"

namespace s3d {

struct LocalPushConfig {
  // The token file and the inbox folder live here; empty: the token lasts
  // for the run and there is no inbox.
  std::filesystem::path dataDir;
  // How often the inbox is read; 0 or less: only when pollInbox() is called.
  // The game's period comes from its ServiceSettings, its one owner.
  double pollSeconds = 0;
  WorkerMode worker = WorkerMode::Thread;
};

namespace pushservice {
inline constexpr const char* kTokenFile = "push-token";
inline constexpr const char* kInboxFolder = "push-inbox";
inline constexpr std::size_t kMaxMessageBytes = 64 * 1024;
}  // namespace pushservice

class LocalPushService final : public PushMessaging {
 public:
  explicit LocalPushService(LocalPushConfig config);
  ~LocalPushService() override;

  void addTokenReceived(const void* key, TokenHandler handler) override;
  void removeTokenReceived(const void* key) override;
  void addMessageReceived(const void* key, MessageHandler handler) override;
  void removeMessageReceived(const void* key) override;

  // A message arrives now, as if from the service. Safe from any thread.
  void deliver(PushMessage message);
  // Reads the inbox folder now. Safe from any thread.
  void pollInbox();
  void drain();

  struct Core;

 private:
  static void readInbox(const std::shared_ptr<Core>& core);
  static void pollByFrames(const std::weak_ptr<Core>& weak);

  std::shared_ptr<Core> core_;
  std::mutex pollMutex_;
  std::condition_variable pollWake_;
  bool stopping_ = false;
  std::thread poller_;
};

}  // namespace s3d

#include "backends/push/LocalPushService.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "engine/files/OwnedFile.h"
#include "engine/records/JsonValue.h"
#include "platform/core/MainThread.h"
#include "platform/log/Log.h"

namespace s3d {

using Json = nlohmann::json;

struct LocalPushService::Core {
  explicit Core(LocalPushConfig c) : config(std::move(c)), worker("push messaging", config.worker) {}

  LocalPushConfig config;
  std::mutex mutex;
  std::string token;  // the secret: never logged
  std::vector<std::pair<const void*, TokenHandler>> tokenHandlers;
  std::vector<std::pair<const void*, MessageHandler>> messageHandlers;
  std::set<std::string> handled;  // inbox files already dealt with this run
  bool inboxInTheWay = false;     // said once: something other than a folder holds the inbox's name
  // Last: destroyed first, so a job still running sees the rest alive.
  ServiceWorker worker;
};

namespace {

using Core = LocalPushService::Core;

bool isToken(const std::string& text) {
  return text.size() == 64 &&
         std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The token file as a person or another tool may have saved it: whatever
// line ending or trailing blank it was given, the token is what precedes it.
std::string withoutTrailingBlanks(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '\t')) {
    text.pop_back();
  }
  return text;
}

std::string newToken() {
  std::random_device device;
  std::string token;
  static constexpr char kHex[] = "0123456789abcdef";
  for (int i = 0; i < 16; ++i) {
    unsigned int bits = device();
    for (int k = 0; k < 4; ++k) {
      token += kHex[bits & 0xF];
      bits >>= 4;
    }
  }
  return token;
}

// The device's token, made once (worker). The file holds a secret: it is
// read only when it is a regular file of this user's (a FIFO or a folder in
// its place is refused at once instead of blocking the start), kept at mode
// 0600, and replaced only whole.
std::string ensureToken(Core& core) {
  {
    std::lock_guard lock(core.mutex);
    if (!core.token.empty()) return core.token;
  }
  std::string token;
  if (!core.config.dataDir.empty()) {
    const std::filesystem::path file = core.config.dataDir / pushservice::kTokenFile;
    std::string stored;
    std::string why;
    bool missing = false;
    bool usable = true;  // false: something in the way that must stay
    if (files::readWholeFile(file, stored, why, 4096, &missing)) {
      stored = withoutTrailingBlanks(std::move(stored));
      if (isToken(stored)) {
        token = stored;
        std::string modeWhy;
        struct stat info {};
        if (::lstat(file.c_str(), &info) == 0 && (info.st_mode & 077) != 0) {
          if (files::ensureMode(file, 0600, modeWhy)) {
            log::info("push: the registration token file was open to other users; it is now readable by this user only");
          } else {
            log::warn("push: the registration token file is open to other users and could not be tightened: {}",
                      modeWhy);
          }
        }
      } else {
        log::warn("push: the registration token file {} does not hold a token; a new one replaces it", file.string());
      }
    } else if (!missing) {
      usable = files::describeNonRegular(file).empty();
      log::warn("push: the registration token cannot be read: {}", why);
    }
    if (token.empty()) {
      token = newToken();
      std::string writeWhy;
      bool taken = false;
      if (!usable) {
        log::warn("push: the registration token lasts for this run only");
      } else if (missing ? files::writeNewFileAtomically(file, token, 0600, writeWhy, taken)
                         : files::writeFileAtomically(file, token, 0600, writeWhy)) {
        // Kept.
      } else if (taken && files::readWholeFile(file, stored, why, 4096) && isToken(withoutTrailingBlanks(stored))) {
        // Another start on this data folder made the token first: one
        // device, one token.
        token = withoutTrailingBlanks(stored);
      } else {
        log::warn("push: the registration token could not be kept ({}); it lasts for this run only", writeWhy);
      }
    }
  } else {
    token = newToken();
  }
  std::lock_guard lock(core.mutex);
  if (core.token.empty()) core.token = std::move(token);
  return core.token;
}

// Hands a message to the listeners on the main thread. A message from an
// inbox file leaves the inbox only once they have heard it: a run that ends
// first, or a message that finds nobody listening, stays for later.
void postMessage(const std::weak_ptr<Core>& weak, PushMessage message, std::filesystem::path file = {}) {
  MainThread::post([weak, message = std::move(message), file = std::move(file)] {
    auto core = weak.lock();
    if (!core) return;
    std::vector<PushMessaging::MessageHandler> handlers;
    {
      std::lock_guard lock(core->mutex);
      for (const auto& [key, handler] : core->messageHandlers) handlers.push_back(handler);
      if (handlers.empty() && !file.empty()) {
        // Nobody listens yet: the next reading of the inbox offers it again.
        core->handled.erase(file.filename().string());
        return;
      }
    }
    for (const auto& handler : handlers) handler(message);
    if (file.empty()) return;
    std::error_code error;
    std::filesystem::remove(file, error);
    if (error) {
      // Kept as handled, so that this run does not deliver it again.
      log::warn("push: the delivered message {} could not be removed from the inbox: {}", file.filename().string(),
                error.message());
      return;
    }
    // The name is free again: a later file under it is a new message.
    std::lock_guard lock(core->mutex);
    core->handled.erase(file.filename().string());
  });
}

bool readMessage(const std::string& text, PushMessage& out, std::string& why) {
  // Outside text: the limited reader refuses a deeply nested file before
  // any walk of it could recurse far enough to overflow the stack.
  std::string refusal;
  Json j = records::parseJson(text, &refusal);
  if (j.is_discarded() || !j.is_object()) {
    why = j.is_discarded() && refusal.rfind("refused", 0) == 0 ? refusal : "not a JSON object";
    return false;
  }
  auto text_of = [](const Json& v) { return v.is_string() ? v.get<std::string>() : v.dump(); };
  auto from = j.find("from");
  if (from == j.end() || !from->is_string() || from->get<std::string>().empty()) {
    why = "no \"from\" text";
    return false;
  }
  out.from = from->get<std::string>();
  if (auto id = j.find("messageId"); id != j.end()) out.messageId = text_of(*id);
  if (auto n = j.find("notification"); n != j.end() && n->is_object()) {
    if (auto t = n->find("title"); t != n->end()) out.title = text_of(*t);
    if (auto b = n->find("body"); b != n->end()) out.body = text_of(*b);
  }
  if (auto d = j.find("data"); d != j.end()) {
    if (!d->is_object()) {
      why = "\"data\" is not an object";
      return false;
    }
    for (const auto& [key, value] : d->items()) out.data[key] = text_of(value);
  }
  return true;
}

}  // namespace

LocalPushService::LocalPushService(LocalPushConfig config) : core_(std::make_shared<Core>(std::move(config))) {
  if (core_->config.pollSeconds <= 0 || core_->config.dataDir.empty()) return;
  if (core_->config.worker == WorkerMode::Inline) {
    // Like every other service inline: the inbox is read between frames on
    // the unscaled clock, so a headless run sees a message on the frame its
    // period says, run after run, and no thread of ours runs beside it.
    MainThread::post([weak = std::weak_ptr<Core>(core_)] { pollByFrames(weak); });
    return;
  }
  poller_ = std::thread([this] {
    std::unique_lock lock(pollMutex_);
    const auto period = std::chrono::duration<double>(core_->config.pollSeconds);
    while (!stopping_) {
      lock.unlock();
      pollInbox();
      lock.lock();
      pollWake_.wait_for(lock, period, [this] { return stopping_; });
    }
  });
}

void LocalPushService::pollByFrames(const std::weak_ptr<Core>& weak) {
  auto core = weak.lock();
  if (!core) return;
  readInbox(core);
  deliverAt(dueIn(core->config.pollSeconds), [weak] { pollByFrames(weak); });
}

LocalPushService::~LocalPushService() {
  if (poller_.joinable()) {
    {
      std::lock_guard lock(pollMutex_);
      stopping_ = true;
    }
    pollWake_.notify_all();
    poller_.join();
  }
}

void LocalPushService::addTokenReceived(const void* key, TokenHandler handler) {
  {
    std::lock_guard lock(core_->mutex);
    auto& list = core_->tokenHandlers;
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& entry) { return entry.first == key; });
    if (it != list.end()) {
      it->second = std::move(handler);
    } else {
      list.emplace_back(key, std::move(handler));
    }
  }
  Core* core = core_.get();
  core_->worker.run([core, weak = std::weak_ptr<Core>(core_), key] {
    std::string token = ensureToken(*core);
    MainThread::post([weak, key, token = std::move(token)] {
      auto self = weak.lock();
      if (!self) return;
      TokenHandler handler;
      {
        std::lock_guard lock(self->mutex);
        for (const auto& [k, h] : self->tokenHandlers) {
          if (k == key) handler = h;
        }
      }
      if (handler) handler(token);
    });
  });
}

void LocalPushService::removeTokenReceived(const void* key) {
  std::lock_guard lock(core_->mutex);
  std::erase_if(core_->tokenHandlers, [&](const auto& entry) { return entry.first == key; });
}

void LocalPushService::addMessageReceived(const void* key, MessageHandler handler) {
  std::lock_guard lock(core_->mutex);
  auto& list = core_->messageHandlers;
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& entry) { return entry.first == key; });
  if (it != list.end()) {
    it->second = std::move(handler);
  } else {
    list.emplace_back(key, std::move(handler));
  }
}

void LocalPushService::removeMessageReceived(const void* key) {
  std::lock_guard lock(core_->mutex);
  std::erase_if(core_->messageHandlers, [&](const auto& entry) { return entry.first == key; });
}

void LocalPushService::deliver(PushMessage message) { postMessage(core_, std::move(message)); }

void LocalPushService::pollInbox() { readInbox(core_); }

void LocalPushService::readInbox(const std::shared_ptr<Core>& core) {
  if (core->config.dataDir.empty()) return;
  const std::filesystem::path inbox = core->config.dataDir / pushservice::kInboxFolder;
  std::error_code error;
  if (!std::filesystem::is_directory(inbox, error)) {
    // No inbox is no message; anything else in its place (a file, a FIFO)
    // stops delivery, which the user hears of once. It stays untouched.
    const bool inTheWay = std::filesystem::symlink_status(inbox, error).type() != std::filesystem::file_type::not_found &&
                          !error;
    std::lock_guard lock(core->mutex);
    if (inTheWay && !core->inboxInTheWay) {
      log::warn("push: {} is not a folder, so no push message is delivered; it is left as it is", inbox.string());
    }
    core->inboxInTheWay = inTheWay;
    return;
  }
  std::vector<std::filesystem::path> found;
  for (const auto& entry : std::filesystem::directory_iterator(inbox, error)) {
    // Anything named like a message counts, a FIFO or a folder too: it is
    // refused by the reading below and set aside, never waited on.
    if (entry.path().extension() == ".json") found.push_back(entry.path());
  }
  std::sort(found.begin(), found.end());
  for (const auto& file : found) {
    const std::string name = file.filename().string();
    {
      std::lock_guard lock(core->mutex);
      if (!core->handled.insert(name).second) continue;
    }
    std::string text;
    std::string why;
    bool missing = false;
    if (!files::readWholeFile(file, text, why, pushservice::kMaxMessageBytes, &missing)) {
      if (missing) {  // taken away meanwhile
        std::lock_guard lock(core->mutex);
        core->handled.erase(name);
        continue;
      }
      if (why.find("larger than") != std::string::npos) why = "larger than 64 KiB";
    }
    PushMessage message;
    if (why.empty() && readMessage(text, message, why)) {
      postMessage(core, std::move(message), file);
      continue;
    }
    std::filesystem::path kept;
    std::string asideWhy;
    if (files::setAside(file, ".rejected", kept, asideWhy)) {
      {
        std::lock_guard lock(core->mutex);
        core->handled.erase(name);
      }
      log::warn("push: the inbox file {} is not a message ({}); kept as {}", name, why, kept.filename().string());
    } else {
      log::warn("push: the inbox file {} is not a message ({}); left where it is: {}", name, why, asideWhy);
    }
  }
}

void LocalPushService::drain() { core_->worker.drain(); }

}  // namespace s3d

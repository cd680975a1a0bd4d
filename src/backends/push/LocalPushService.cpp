#include "backends/push/LocalPushService.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <utility>
#include <vector>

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
  // Last: destroyed first, so a job still running sees the rest alive.
  ServiceWorker worker;
};

namespace {

using Core = LocalPushService::Core;

bool isToken(const std::string& text) {
  return text.size() == 64 &&
         std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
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

// Writes the token so that only this user can read it: a fresh file made
// with mode 0600, then renamed over the old one.
bool writeToken(const std::filesystem::path& file, const std::string& token) {
  const std::filesystem::path temporary = file.string() + ".new";
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  bool ok = ::fchmod(fd, 0600) == 0 && ::write(fd, token.data(), token.size()) == static_cast<ssize_t>(token.size()) &&
            ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  std::error_code error;
  if (ok) std::filesystem::rename(temporary, file, error);
  if (!ok || error) {
    std::filesystem::remove(temporary, error);
    return false;
  }
  return true;
}

// The device's token, made once (worker).
std::string ensureToken(Core& core) {
  {
    std::lock_guard lock(core.mutex);
    if (!core.token.empty()) return core.token;
  }
  std::string token;
  if (!core.config.dataDir.empty()) {
    const std::filesystem::path file = core.config.dataDir / pushservice::kTokenFile;
    std::ifstream in(file);
    std::string stored;
    if (in && std::getline(in, stored) && isToken(stored)) token = stored;
    if (token.empty()) {
      token = newToken();
      if (!writeToken(file, token)) {
        log::warn("push: the registration token could not be kept in {}; it lasts for this run only", file.string());
      }
    }
  } else {
    token = newToken();
  }
  std::lock_guard lock(core.mutex);
  if (core.token.empty()) core.token = std::move(token);
  return core.token;
}

void postMessage(const std::weak_ptr<Core>& weak, PushMessage message) {
  MainThread::post([weak, message = std::move(message)] {
    auto core = weak.lock();
    if (!core) return;
    std::vector<PushMessaging::MessageHandler> handlers;
    {
      std::lock_guard lock(core->mutex);
      for (const auto& [key, handler] : core->messageHandlers) handlers.push_back(handler);
    }
    for (const auto& handler : handlers) handler(message);
  });
}

bool readMessage(const std::string& text, PushMessage& out, std::string& why) {
  Json j = Json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    why = "not a JSON object";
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
  if (core_->config.pollSeconds > 0 && !core_->config.dataDir.empty()) {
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

void LocalPushService::pollInbox() {
  if (core_->config.dataDir.empty()) return;
  const std::filesystem::path inbox = core_->config.dataDir / pushservice::kInboxFolder;
  std::error_code error;
  if (!std::filesystem::is_directory(inbox, error)) return;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(inbox, error)) {
    if (entry.is_regular_file(error) && entry.path().extension() == ".json") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    const std::string name = file.filename().string();
    {
      std::lock_guard lock(core_->mutex);
      if (!core_->handled.insert(name).second) continue;
    }
    std::string text;
    std::string why;
    const auto size = std::filesystem::file_size(file, error);
    if (error || size > pushservice::kMaxMessageBytes) {
      why = error ? "unreadable" : "larger than 64 KiB";
    } else {
      std::ifstream in(file, std::ios::binary);
      text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      if (!in && !in.eof()) why = "unreadable";
    }
    PushMessage message;
    if (why.empty() && readMessage(text, message, why)) {
      std::filesystem::remove(file, error);
      if (error) log::warn("push: the message file {} could not be removed from the inbox", name);
      postMessage(core_, std::move(message));
      continue;
    }
    const std::filesystem::path kept = file.string() + ".rejected";
    std::filesystem::rename(file, kept, error);
    log::warn("push: the inbox file {} is not a message ({}); {}", name, why,
              error ? "left where it is" : "kept as " + kept.filename().string());
  }
}

void LocalPushService::drain() { core_->worker.drain(); }

}  // namespace s3d

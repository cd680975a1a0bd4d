// The result of an asynchronous service request that is not there yet: a
// value or an error, completed once from whatever thread did the work and
// read on the main thread, for example by a timed routine that waits until
// isCompleted() turns true. Copies share one result.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace s3d {

template <class T>
class Pending {
 public:
  Pending() : state_(std::make_shared<State>()) {}

  static Pending completed(T value) {
    Pending p;
    p.complete(std::move(value));
    return p;
  }
  static Pending failed(std::string error) {
    Pending p;
    p.fail(std::move(error));
    return p;
  }

  // Done, with either a value or an error.
  bool isCompleted() const {
    std::lock_guard lock(state_->mutex);
    return state_->done;
  }
  bool isFaulted() const {
    std::lock_guard lock(state_->mutex);
    return state_->done && !state_->value;
  }
  // The value, once completed without an error.
  std::optional<T> result() const {
    std::lock_guard lock(state_->mutex);
    return state_->value;
  }
  std::string error() const {
    std::lock_guard lock(state_->mutex);
    return state_->error;
  }

  // The first completion wins; later ones are ignored.
  void complete(T value) const { finish(std::move(value), {}); }
  void fail(std::string error) const { finish(std::nullopt, std::move(error)); }

  // Runs `then` once the result is in: on the completing thread, or at once
  // on this one when it is already complete. It must not block.
  void onCompleted(std::function<void(const Pending&)> then) const {
    {
      std::lock_guard lock(state_->mutex);
      if (!state_->done) {
        state_->continuations.push_back(std::move(then));
        return;
      }
    }
    then(*this);
  }

 private:
  struct State {
    mutable std::mutex mutex;
    bool done = false;
    std::optional<T> value;
    std::string error;
    std::vector<std::function<void(const Pending&)>> continuations;
  };

  void finish(std::optional<T> value, std::string error) const {
    std::vector<std::function<void(const Pending&)>> continuations;
    {
      std::lock_guard lock(state_->mutex);
      if (state_->done) return;
      state_->done = true;
      state_->value = std::move(value);
      state_->error = std::move(error);
      continuations.swap(state_->continuations);
    }
    for (auto& then : continuations) then(*this);
  }

  std::shared_ptr<State> state_;
};

// A request whose only result is that it finished.
using PendingDone = Pending<std::monostate>;

}  // namespace s3d

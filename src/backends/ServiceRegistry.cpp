// The registry behind platform/services/Services.h, with the inert
// stand-ins that answer until a service is installed: every request is
// refused with one log line per kind, and completions that a caller waits
// for arrive as failures, on the main thread, as a real service's would.
#include <atomic>

#include "platform/core/MainThread.h"
#include "platform/log/Log.h"
#include "platform/services/Services.h"

namespace s3d {
namespace {

void refuse(std::atomic<bool>& warned, const char* what) {
  if (!warned.exchange(true)) log::warn("no {} is installed; its requests are refused", what);
}

// Hands out real ad objects rather than null, so callers can attach handlers and load as usual;
// each load then ends in a posted failure. Only initialize logs.
class NoAdNetwork final : public AdNetwork {
 public:
  void initialize(const std::string&) override { refuse(warned_, "ad network"); }
  bool initialized() const override { return false; }
  std::unique_ptr<BannerView> createBanner(const std::string&, AdSize, AdPosition) override {
    return std::make_unique<Banner>();
  }
  std::unique_ptr<InterstitialAd> createInterstitial(const std::string&) override {
    return std::make_unique<Interstitial>();
  }
  std::unique_ptr<RewardedAd> createRewardedAd(const std::string&) override { return std::make_unique<Rewarded>(); }

 private:
  static constexpr const char* kMessage = "No ad network is installed";
  // Failures reach the handlers between frames; a dropped ad hears nothing.
  static void failLater(const std::shared_ptr<StaticEvent<std::string>>& event) {
    MainThread::post([weak = std::weak_ptr<StaticEvent<std::string>>(event)] {
      // lock() gives null when the ad, the event's owner, has gone before the post runs. Otherwise
      // it holds the event for the length of raise, so a handler may release the ad itself.
      if (auto e = weak.lock()) e->raise(kMessage);
    });
  }
  struct Banner final : BannerView {
    // Held by shared_ptr, unlike the events beside it, because a posted failure has to find out
    // later whether it still exists.
    std::shared_ptr<StaticEvent<std::string>> failed = std::make_shared<StaticEvent<std::string>>();
    StaticEvent<> loaded;
    StaticEvent<>& onAdLoaded() override { return loaded; }
    StaticEvent<std::string>& onAdFailedToLoad() override { return *failed; }
    void loadAd(const AdRequest&) override { failLater(failed); }
    void destroy() override {}
  };
  struct Interstitial final : InterstitialAd {
    std::shared_ptr<StaticEvent<std::string>> failed = std::make_shared<StaticEvent<std::string>>();
    // Never raised here; they exist because the accessors must return a reference to something.
    StaticEvent<> loaded, closed;
    StaticEvent<>& onAdLoaded() override { return loaded; }
    StaticEvent<std::string>& onAdFailedToLoad() override { return *failed; }
    StaticEvent<>& onAdClosed() override { return closed; }
    void loadAd(const AdRequest&) override { failLater(failed); }
    bool isLoaded() const override { return false; }
    void show() override {}
    void destroy() override {}
  };
  struct Rewarded final : RewardedAd {
    std::shared_ptr<StaticEvent<std::string>> failed = std::make_shared<StaticEvent<std::string>>();
    StaticEvent<> loaded, closed;
    StaticEvent<AdReward> reward;
    StaticEvent<std::string> failedToShow;
    StaticEvent<>& onAdLoaded() override { return loaded; }
    StaticEvent<AdReward>& onUserEarnedReward() override { return reward; }
    StaticEvent<>& onAdClosed() override { return closed; }
    StaticEvent<std::string>& onAdFailedToLoad() override { return *failed; }
    StaticEvent<std::string>& onAdFailedToShow() override { return failedToShow; }
    void loadAd(const AdRequest&) override { failLater(failed); }
    bool isLoaded() const override { return false; }
    // Raises neither the closed nor the failed-to-show event, so a caller that waits for one of
    // them must ask isLoaded() first, which is false here.
    void show() override {}
    bool isShowing() const override { return false; }
  };
  std::atomic<bool> warned_{false};
};

class NoGamePlatform final : public GamePlatform {
 public:
  void initialize(const ClientConfiguration&) override { refuse(warned_, "game-services platform"); }
  void setDebugLogEnabled(bool) override {}
  // Returns itself without touching the registry; installing is done by Services::setGamePlatform
  // alone.
  GamePlatform& activate() override { return *this; }
  std::string describe() const override { return "no game-services platform"; }
  void authenticate(std::function<void(bool)> done) override { failLater(std::move(done)); }
  bool authenticated() const override { return false; }
  std::string userId() const override { return {}; }
  std::string userName() const override { return {}; }
  void reportScore(std::int64_t, const std::string&, std::function<void(bool)> done) override {
    failLater(std::move(done));
  }
  void showLeaderboard(const std::string&) override { refuse(warned_, "game-services platform"); }

 private:
  // Logs at once but answers false through the main thread's queue, so the caller isn't re-entered
  // from inside its own request. An empty callback is skipped, since calling an empty
  // std::function throws.
  void failLater(std::function<void(bool)> done) {
    refuse(warned_, "game-services platform");
    if (done) MainThread::post([done = std::move(done)] { done(false); });
  }
  std::atomic<bool> warned_{false};
};

// Answers each request with a result that has already failed, carrying the reason as text. It logs
// nothing itself; the warning comes from NoCloudApp.
class NoCloudDatabase final : public CloudDatabase {
 public:
  PendingDone setRawJsonValue(const std::string&, std::string) override {
    return PendingDone::failed("no cloud database is installed");
  }
  Pending<DataSnapshot> getValue(const std::string&) override {
    return Pending<DataSnapshot>::failed("no cloud database is installed");
  }
  std::string describe() const override { return "no cloud database"; }
};

class NoCloudApp final : public CloudApp {
 public:
  void checkDependencies(std::function<void(DependencyResult)> continuation) override {
    refuse(warned_, "cloud application");
    if (continuation) {
      MainThread::post([continuation = std::move(continuation)] { continuation({true, "UnavailableOther"}); });
    }
  }
  // Every call shares the same database object, and a caller that keeps the pointer keeps it
  // alive.
  std::shared_ptr<CloudDatabase> defaultDatabase() override { return database_; }
  void setDatabaseUrl(const std::string&) override { refuse(warned_, "cloud application"); }

 private:
  std::shared_ptr<NoCloudDatabase> database_ = std::make_shared<NoCloudDatabase>();
  std::atomic<bool> warned_{false};
};

class NoPush final : public PushMessaging {
 public:
  // The handler is dropped, not stored, so a service installed later doesn't know of it: handlers
  // have to be added after the installation. For the same reason the remove methods have nothing
  // to do.
  void addTokenReceived(const void*, TokenHandler) override { refuse(warned_, "push messaging service"); }
  void removeTokenReceived(const void*) override {}
  void addMessageReceived(const void*, MessageHandler) override { refuse(warned_, "push messaging service"); }
  void removeMessageReceived(const void*) override {}

 private:
  std::atomic<bool> warned_{false};
};

class NoAnalytics final : public Analytics {
 public:
  bool logEvent(const std::string&, const std::map<std::string, std::string>&) override {
    refuse(warned_, "analytics service");
    return false;
  }
  void flush() override {}

 private:
  std::atomic<bool> warned_{false};
};

struct Registry {
  NoAdNetwork noAds;
  NoGamePlatform noGames;
  NoCloudApp noCloud;
  NoPush noPush;
  NoAnalytics noAnalytics;
  std::atomic<AdNetwork*> ads{nullptr};
  std::atomic<GamePlatform*> games{nullptr};
  std::atomic<CloudApp*> cloud{nullptr};
  std::atomic<PushMessaging*> push{nullptr};
  std::atomic<Analytics*> analytics{nullptr};
};

// Built on the first call, which C++ makes thread-safe, so it is ready even for a caller that runs
// during another file's static initialisation.
Registry& registry() {
  static Registry r;
  return r;
}

// The pointer is loaded once into a local: with a second load, a setter on another thread could
// put null between the test and the dereference. This guards the choice only, not the lifetime of
// the service returned.
template <class T>
T& pick(std::atomic<T*>& installed, T& fallback) {
  T* service = installed.load();
  return service != nullptr ? *service : fallback;
}

}  // namespace

// The cast is needed for template deduction: the atomic gives T as AdNetwork, while a plain noAds
// would give NoAdNetwork, and the two would conflict.
AdNetwork& Services::ads() { return pick(registry().ads, static_cast<AdNetwork&>(registry().noAds)); }
GamePlatform& Services::gamePlatform() {
  return pick(registry().games, static_cast<GamePlatform&>(registry().noGames));
}
CloudApp& Services::cloud() { return pick(registry().cloud, static_cast<CloudApp&>(registry().noCloud)); }
PushMessaging& Services::push() { return pick(registry().push, static_cast<PushMessaging&>(registry().noPush)); }
Analytics& Services::analytics() { return pick(registry().analytics, static_cast<Analytics&>(registry().noAnalytics)); }

void Services::setAds(AdNetwork* service) { registry().ads = service; }
void Services::setGamePlatform(GamePlatform* service) { registry().games = service; }
void Services::setCloud(CloudApp* service) { registry().cloud = service; }
void Services::setPush(PushMessaging* service) { registry().push = service; }
void Services::setAnalytics(Analytics* service) { registry().analytics = service; }

}  // namespace s3d

/*
 * Serves ads from a configured list of promotions and runs each one from request to close. A
 * game-held handle owns one AdCore, whose load() sends fetch() to the worker; the answer returns
 * to the main thread, where fetched() stores it and raises the load events. A banner is drawn at
 * once, while a full-screen ad waits for show(). The AdOverlay script then drives the timing and
 * reports closes, clicks and finished videos back to its core. All ads of one network share a
 * Shared block, which holds the configuration, the creative counter, the full-screen count and the
 * worker.
 */
#include "backends/ads/HouseAdNetwork.h"

#include <algorithm>
#include <atomic>
#include <utility>
#include <vector>

#include "backends/OverlayWidgets.h"
#include "platform/core/GameObject.h"
#include "platform/core/MainThread.h"
#include "platform/core/Ref.h"
#include "platform/core/Script.h"
#include "platform/core/Time.h"
#include "platform/device/Device.h"
#include "platform/log/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace s3d {

namespace {
class AdCore;
}

struct HouseAdNetwork::Shared {
  // config is declared before worker, so the worker's mode is read from the filled member; the
  // argument c has already been moved from by then.
  explicit Shared(HouseAdConfig c) : config(std::move(c)), worker("ad network", config.worker) {}

  HouseAdConfig config;
  // Set by initialize() and sampled by load() when the request is made; the worker gets that
  // sample, not this flag.
  std::atomic<bool> initialized{false};
  // Advanced by fetch() on the worker and shared by every format, so banners and full-screen ads
  // take turns through one list.
  std::atomic<std::size_t> nextCreative{0};
  // Full-screen ads on screen now (main thread only): one at a time.
  int fullScreenShowing = 0;
  // Interstitials asked to show while another full-screen ad was up; the
  // first still loaded goes up when the screen is free (main thread only).
  std::vector<std::weak_ptr<AdCore>> waiting;
  // Last: destroyed first, so a job still running sees the rest alive.
  ServiceWorker worker;
};

namespace {

using Shared = HouseAdNetwork::Shared;

const char* formatName(AdFormat format) {
  switch (format) {
    case AdFormat::Banner:
      return "banner";
    case AdFormat::Interstitial:
      return "interstitial";
    case AdFormat::Rewarded:
      return "rewarded";
  }
  return "?";
}

// "house:" PUBLISHER ":" KIND ":" NAME; the publisher and the name are 1 to
// 32 of a-z, 0-9 and '-'.
bool isWord(std::string_view text) {
  return !text.empty() && text.size() <= 32 && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
  });
}

// Peels the text from the left. With kind "unit", "house:abc:unit:top-1" leaves "abc:unit:top-1",
// the first colon is at 3, and "unit:top-1" has its colon at index 4, leaving "top-1" as the name.
// The size check comes before rest[kind.size()], which would otherwise read past the end. A
// further colon in the name fails isWord.
bool hasPublisherForm(std::string_view text, std::string_view kind) {
  constexpr std::string_view prefix = "house:";
  if (text.substr(0, prefix.size()) != prefix) return false;
  std::string_view rest = text.substr(prefix.size());
  const std::size_t first = rest.find(':');
  if (first == std::string_view::npos || !isWord(rest.substr(0, first))) return false;
  rest = rest.substr(first + 1);
  if (rest.substr(0, kind.size()) != kind || rest.size() <= kind.size() || rest[kind.size()] != ':') return false;
  return isWord(rest.substr(kind.size() + 1));
}

// When ok is false, message says why and the creative stays empty; when ok is true, the creative
// is filled and test decides whether the overlay carries a badge.
struct FetchResult {
  bool ok = false;
  std::string message;
  HouseCreative creative;
  bool test = false;
};

// What the network answers for a request; runs on the worker.
FetchResult fetch(Shared& shared, AdFormat format, const std::string& unit, bool initialized) {
  FetchResult r;
  const HouseAdConfig& c = shared.config;
  // The checks run in a fixed order and the first that fails supplies the message, so an
  // uninitialised network reports that even when the device is also offline.
  if (!initialized) {
    r.message = "The ad network is not initialised";
    return r;
  }
  if (Device::reachability() == Reachability::NotReachable) {
    r.message = "Network error: the ad network cannot be reached";
    return r;
  }
  // The test unit is chosen by format, so the banner test unit does not serve a request for an
  // interstitial.
  const std::string& testUnit = format == AdFormat::Banner         ? c.testBannerUnit
                                : format == AdFormat::Interstitial ? c.testInterstitialUnit
                                                                   : c.testRewardedUnit;
  // Without the empty check, an empty unit id would match a test unit left unset in the
  // configuration.
  if (!unit.empty() && unit == testUnit) {
    r.test = true;
  } else {
    auto it = c.units.find(unit);
    // A unit registered for another format is refused with the same message as an unknown one.
    if (it == c.units.end() || it->second != format) {
      r.message = fmt::format("No {} ad unit \"{}\" is known to the network", formatName(format), unit);
      return r;
    }
  }
  if (c.creatives.empty()) {
    r.message = "No fill: the network has no ad to serve";
    return r;
  }
  // The counter grows and the remainder picks the entry: with 3 creatives, requests get 0, 1, 2,
  // 0. The empty list was refused above, so the divisor is never zero. Failed requests return
  // earlier and use up no turn.
  r.creative = c.creatives[shared.nextCreative.fetch_add(1) % c.creatives.size()];
  r.ok = true;
  return r;
}

class AdOverlay;

// One ad object of the network: its state, its events and its overlay.
// Lives while its handle (the object the game holds) lives; posted events
// hold it weakly and vanish with it. State changes on the main thread only.
class AdCore : public std::enable_shared_from_this<AdCore> {
 public:
  // load() moves Idle, Loaded or Ended to Loading; fetched() moves on to Loaded or Ended; show()
  // makes a full-screen ad Showing, and closing it makes it Ended. A banner never reaches Showing:
  // it stays Loaded while it is on screen.
  enum class State { Idle, Loading, Loaded, Showing, Ended };

  AdCore(std::shared_ptr<Shared> shared, AdFormat format, std::string unit, AdPosition position)
      : shared_(std::move(shared)), format_(format), unit_(std::move(unit)), position_(position) {}

  // loaded and failedToLoad are raised straight from fetched(), which already runs from the main
  // thread's queue. The other three go through raiseNextFrame, because they start inside show() or
  // the overlay's own code.
  StaticEvent<> loaded;
  StaticEvent<std::string> failedToLoad;
  StaticEvent<> closed;
  StaticEvent<AdReward> earnedReward;
  StaticEvent<std::string> failedToShow;

  void load();
  bool isLoaded() const { return !destroyed_ && state_ == State::Loaded; }
  bool isShowing() const { return !destroyed_ && state_ == State::Showing; }
  void show();
  void destroy();

  // From the overlay.
  void playerClosed();
  // False when the promotion's page could not be opened.
  bool playerOpened();
  void videoFinished();

 private:
  void fetched(const FetchResult& result);
  void buildOverlay();
  void removeOverlay();
  template <class... A>
  void raiseNextFrame(StaticEvent<A...> AdCore::*event, A... args) {
    // The arguments are copied into the posted work and destroyed_ is tested again on delivery, so
    // an ad destroyed after the post raises nothing. The locked pointer keeps the core alive while
    // handlers run, even if one of them drops the handle.
    MainThread::post([weak = weak_from_this(), event, args...] {
      if (auto self = weak.lock(); self && !self->destroyed_) ((*self).*event).raise(args...);
    });
  }

  // Owning: an ad the game still holds keeps the configuration and the worker alive after the
  // HouseAdNetwork itself is gone.
  std::shared_ptr<Shared> shared_;
  AdFormat format_;
  std::string unit_;
  AdPosition position_;
  State state_ = State::Idle;
  bool destroyed_ = false;
  // True while this ad holds one unit of fullScreenShowing. removeOverlay() runs from several
  // paths, and this flag makes it give the unit back exactly once.
  bool countedFullScreen_ = false;
  // Replaced only by a successful fetch; buildOverlay() and playerOpened() read the creative from
  // here.
  FetchResult served_;
  Ref<GameObject> overlay_;
};

// The script on an ad's overlay: its buttons, the rewarded video's
// progress and the headless close.
class AdOverlay final : public Script {
 public:
  AdOverlay(GameObject& owner, std::weak_ptr<AdCore> core, AdFormat format, const HouseAdConfig& config)
      : Script(owner),
        core_(std::move(core)),
        format_(format),
        playSeconds_(config.rewardedPlaySeconds),
        autoCloseSeconds_(config.autoCloseSeconds),
        reward_(config.reward) {
    // The buttons made in buildOverlay() are bound to these operations by name, so "close" and
    // "open" must match the strings used there.
    registerOperation("close", [this] { closeNow(); });
    registerOperation("open", [this] {
      auto c = core_.lock();
      if (!c || c->playerOpened()) return;
      // Nothing opened: the player would otherwise wait for a browser.
      if (auto* n = notice.get()) n->setText(houseads::kCannotOpenText);
    });
  }

  // The full-screen ad's action, armed a moment after the ad appears: the
  // click that led to the ad (a "Play again") must not land on it.
  Ref<Button> action;
  Ref<Text> notice;

  // These stay unset for an interstitial, and update() tests each one before using it.
  Ref<RectTransform> progress;
  float progressWidth = 0;
  Ref<Text> status;
  Ref<Text> closeCaption;

 protected:
  // Drives a full-screen ad in two phases: a rewarded video first counts its play time up to the
  // reward, then the time towards an automatic close begins. An interstitial starts in the second
  // phase. Unscaled time keeps all of this moving while the game is paused.
  void update() override {
    if (format_ == AdFormat::Banner || done_) return;
    const double dt = Time::unscaledDeltaTime();
    shown_ += dt;
    if (Button* b = action.get(); b && !b->interactable() && shown_ >= houseads::kActionArmSeconds) {
      b->setInteractable(true);
    }
    if (format_ == AdFormat::Rewarded && !rewarded_) {
      played_ += dt;
      const double left = std::max(0.0, playSeconds_ - played_);
      if (auto* bar = progress.get()) {
        // A play time of zero counts as finished, which avoids dividing by zero. Otherwise 5 s
        // played of 20 gives 0.25, so a 900 wide bar is drawn 225 wide.
        const float fraction = playSeconds_ > 0 ? static_cast<float>(std::min(1.0, played_ / playSeconds_)) : 1.0f;
        bar->setSizeDelta({progressWidth * fraction, bar->sizeDelta().y});
      }
      // Adding 0.999 before the cast rounds up: 2.3 s left gives 3.299 and shows 3, while exactly
      // 2 s shows 2.
      if (auto* s = status.get()) s->setText(fmt::format("Reward in {} s", static_cast<int>(left + 0.999)));
      // The small tolerance absorbs rounding in the summed frame times: ten steps of 0.1 add up to
      // slightly less than 1 and would otherwise cost one more frame.
      if (played_ + 1e-9 >= playSeconds_) {
        rewarded_ = true;
        if (auto* s = status.get()) s->setText(fmt::format("Reward earned: {} {}", reward_.amount, reward_.type));
        if (auto* c = closeCaption.get()) c->setText("Close");
        if (auto core = core_.lock()) core->videoFinished();
      }
      // The frame that grants the reward also ends here, so even with an automatic close after 0 s
      // the ad closes in a later update than the one that posted the reward.
      return;
    }
    // Closable from here on: an interstitial at once, a video after its reward.
    closable_ += dt;
    if (autoCloseSeconds_ >= 0 && closable_ + 1e-9 >= autoCloseSeconds_) closeNow();
  }

 private:
  // Reached from the close button and from the automatic close; done_ lets only the first one
  // through and also stops update().
  void closeNow() {
    if (done_) return;
    done_ = true;
    if (auto c = core_.lock()) c->playerClosed();
  }

  // Weak, because the core refers to the overlay and not the other way round; once the core is
  // gone, presses do nothing.
  std::weak_ptr<AdCore> core_;
  AdFormat format_;
  double playSeconds_;
  double autoCloseSeconds_;
  AdReward reward_;
  // played_ runs until the reward, closable_ counts only time in which the ad may close itself,
  // and shown_ runs from the first update to arm the action button.
  double played_ = 0;
  double closable_ = 0;
  double shown_ = 0;
  bool rewarded_ = false;
  bool done_ = false;
};

void AdCore::load() {
  if (destroyed_) return;
  if (state_ == State::Loading) {
    log::warn("ad network: the {} ad for unit {} is already loading", formatName(format_), unit_);
    return;
  }
  if (state_ == State::Showing) {
    log::warn("ad network: the {} ad for unit {} is on screen and cannot load again", formatName(format_), unit_);
    return;
  }
  // Loading again takes a banner off the screen until the new answer arrives, and a full-screen ad
  // that was loaded but not shown is given up.
  removeOverlay();
  state_ = State::Loading;
  // The due time is fixed before the fetch, so the fetch runs within the delay rather than adding
  // to it: asked at 10 s with a delay of 1.5 s, an answer fetched in 0.4 s still arrives at 11.5
  // s.
  const double due = dueIn(shared_->config.loadSeconds);
  const bool initialized = shared_->initialized.load();
  // The job takes a plain pointer because Shared owns the worker, whose destructor finishes the
  // queued jobs before the other members go. An owning pointer in the job could become the last
  // one, and the worker would then have to join its own thread.
  Shared* shared = shared_.get();
  shared_->worker.run([shared, weak = weak_from_this(), format = format_, unit = unit_, initialized, due] {
    FetchResult result = fetch(*shared, format, unit, initialized);
    deliverAt(due, [weak, result = std::move(result)] {
      if (auto self = weak.lock()) self->fetched(result);
    });
  });
}

void AdCore::fetched(const FetchResult& result) {
  // Only a core still waiting for an answer takes one; a destroyed ad drops it here.
  if (destroyed_ || state_ != State::Loading) return;
  if (!result.ok) {
    state_ = State::Ended;
    failedToLoad.raise(result.message);
    return;
  }
  served_ = result;
  state_ = State::Loaded;
  // A banner is on screen as soon as it has loaded.
  if (format_ == AdFormat::Banner) buildOverlay();
  loaded.raise();
}

// The outcome depends on the format when the ad cannot go up. A loaded interstitial queues behind
// the ad on screen, and one that is not loaded only logs. A rewarded ad becomes Ended and raises
// failedToShow, so it needs a new load() even if it had been loaded.
void AdCore::show() {
  if (destroyed_ || format_ == AdFormat::Banner) return;
  if (format_ == AdFormat::Interstitial && state_ == State::Loaded && shared_->fullScreenShowing > 0) {
    // Nothing would tell the game that this ad did not show, and whoever
    // waits for its close would wait for ever: it goes up next instead.
    log::info("ad network: the interstitial for unit {} waits for the ad on screen", unit_);
    shared_->waiting.push_back(weak_from_this());
    return;
  }
  if (state_ != State::Loaded || shared_->fullScreenShowing > 0) {
    const char* why = state_ != State::Loaded ? "The ad is not loaded" : "Another full-screen ad is on screen";
    log::warn("ad network: cannot show the {} ad for unit {}: {}", formatName(format_), unit_, why);
    // A second show() on a rewarded ad already on screen must not end it, so that case only logs.
    if (format_ == AdFormat::Rewarded && state_ != State::Showing) {
      state_ = State::Ended;
      raiseNextFrame(&AdCore::failedToShow, std::string(why));
    }
    return;
  }
  state_ = State::Showing;
  buildOverlay();
  ++shared_->fullScreenShowing;
  countedFullScreen_ = true;
}

void AdCore::destroy() {
  if (destroyed_) return;
  // Final: load() and show() return early from now on. It is set before removeOverlay(), and
  // isLoaded() turns false with it, so an ad still in the waiting list is passed over.
  destroyed_ = true;
  removeOverlay();
}

// A rewarded ad skipped before its end comes through here too; it raises closed without
// earnedReward.
void AdCore::playerClosed() {
  if (destroyed_ || state_ != State::Showing) return;
  state_ = State::Ended;
  removeOverlay();
  raiseNextFrame(&AdCore::closed);
}

bool AdCore::playerOpened() {
  // True here means there is no failure to report, so the overlay shows no notice for an ad that
  // is gone.
  if (destroyed_) return true;
  log::info("ad network: the player opened the promotion \"{}\"", served_.creative.title);
  if (Device::openUrl(served_.creative.url)) return true;
  log::warn("ad network: the promotion's page {} could not be opened", served_.creative.url);
  return false;
}

void AdCore::videoFinished() {
  if (destroyed_ || state_ != State::Showing) return;
  raiseNextFrame(&AdCore::earnedReward, shared_->config.reward);
}

void AdCore::removeOverlay() {
  if (countedFullScreen_) {
    countedFullScreen_ = false;
    if (--shared_->fullScreenShowing == 0 && !shared_->waiting.empty()) {
      // The next ad goes up from posted work, not in the middle of taking this one down. The weak
      // pointer keeps this work from prolonging the network's life, and the loop tests the count
      // again because another ad may have gone up meanwhile.
      MainThread::post([weak = std::weak_ptr<Shared>(shared_)] {
        auto shared = weak.lock();
        while (shared && shared->fullScreenShowing == 0 && !shared->waiting.empty()) {
          std::shared_ptr<AdCore> next = shared->waiting.front().lock();
          shared->waiting.erase(shared->waiting.begin());
          // A shown ad raises the count and ends the loop. If the list holds a dropped ad, then A
          // and B, both loaded, the first is discarded, A goes up and B waits for A to close.
          if (next && next->isLoaded()) next->show();
        }
      });
    }
  }
  if (GameObject* o = overlay_.get()) s3d::destroy(*o);
  overlay_.reset();
}

void AdCore::buildOverlay() {
  if (GameObject* old = overlay_.get()) s3d::destroy(*old);
  const HouseCreative& ad = served_.creative;
  const Color ink{0.08f, 0.1f, 0.18f, 1};
  if (format_ == AdFormat::Banner) {
    GameObject& root = overlay::canvas(houseads::kBannerObject, overlay::kBannerOrder);
    auto& script = root.addComponent<AdOverlay>(weak_from_this(), format_, shared_->config);
    const bool top = position_ == AdPosition::Top;
    // The standard banner at twice its points: the reference screen is 720 high.
    const Vec2 size{static_cast<float>(AdSize::banner().width * 2), static_cast<float>(AdSize::banner().height * 2)};
    GameObject& bar = overlay::panel(root, houseads::kOpenButton, {0.5f, top ? 1.0f : 0.0f}, {0, 0}, size,
                                     Color{0.12f, 0.36f, 0.62f, 1}, {0.5f, top ? 1.0f : 0.0f});
    bar.addComponent<Button>().bind(script, "open");
    overlay::label(bar, "HouseAdTitle", ad.title, {0.5f, 0.65f}, {0, 0}, {size.x - 40, 44}, 30);
    // The banner has no separate notice line: if its page cannot be opened, the message replaces
    // the promotion's text.
    script.notice = overlay::label(bar, "HouseAdText", ad.text, {0.5f, 0.25f}, {0, 0}, {size.x - 40, 36}, 20);
    if (served_.test) {
      overlay::label(bar, houseads::kTestBadge, houseads::kTestBadgeText, {0, 1}, {60, -14}, {110, 24}, 16);
    }
    overlay_ = root;
    return;
  }
  const bool rewarded = format_ == AdFormat::Rewarded;
  GameObject& root =
      overlay::canvas(rewarded ? houseads::kRewardedObject : houseads::kInterstitialObject, overlay::kFullScreenOrder);
  auto& script = root.addComponent<AdOverlay>(weak_from_this(), format_, shared_->config);
  // The backdrop catches every click, so the game below cannot be touched.
  GameObject& backdrop = overlay::fill(root, "HouseAdBackdrop", Color{0, 0, 0, 0.88f});
  GameObject& card =
      overlay::panel(backdrop, "HouseAdCard", {0.5f, 0.5f}, {0, 20}, {900, 480}, Color{0.95f, 0.93f, 0.85f, 1});
  overlay::label(card, "HouseAdTitle", ad.title, {0.5f, 1}, {0, -70}, {840, 70}, 48).setColor(ink);
  overlay::label(card, "HouseAdText", ad.text, {0.5f, 0.5f}, {0, 30}, {840, 120}, 28).setColor(ink);
  // The card's one action, in the game's deep accent with white bold text:
  // a pale face on the cream card did not read as a button, and the light
  // orange left white text at 2.3:1.
  Button& open = overlay::button(card, houseads::kOpenButton, "Get it now", {0.5f, 0}, {0, 70}, {320, 80}, script, "open");
  // Starts disabled; AdOverlay::update() enables it once kActionArmSeconds have passed.
  open.setInteractable(false);
  script.action = open;
  script.notice = overlay::label(card, "HouseAdNotice", "", {0.5f, 0}, {0, 135}, {840, 36}, 24);
  script.notice->setColor(ink);
  // Color takes parts from 0 to 1, so each byte is divided by 255: 0xC2 is 194 and becomes about
  // 0.76.
  if (auto* face = open.gameObject().getComponent<Image>()) face->setColor(Color{0xC2 / 255.0f, 0x41 / 255.0f, 0x0C / 255.0f, 1});
  if (auto* caption = open.gameObject().getComponentInChildren<Text>()) {
    caption->setColor(Color::white());
    caption->setFontSize(30);
  }
  if (served_.test) {
    overlay::label(card, houseads::kTestBadge, houseads::kTestBadgeText, {0, 1}, {80, -24}, {140, 30}, 20)
        .setColor(ink);
  }
  // Works from the start, also during a video. update() changes the caption from "Skip" to "Close"
  // when the reward is earned.
  Button& close = overlay::button(backdrop, houseads::kCloseButton, rewarded ? "Skip" : "X", {1, 1}, {-70, -50},
                                  {110, 64}, script, "close");
  if (rewarded) {
    script.closeCaption = close.gameObject().getComponentInChildren<Text>();
    GameObject& track =
        overlay::panel(backdrop, "HouseAdTrack", {0.5f, 0}, {0, 60}, {900, 18}, Color{0.3f, 0.3f, 0.3f, 1});
    // Starts with no width; update() widens it up to progressWidth, which must equal the track's
    // 900.
    GameObject& bar = overlay::panel(track, houseads::kProgressBar, {0, 0.5f}, {0, 0}, {0, 18},
                                     Color{0.95f, 0.75f, 0.2f, 1}, {0, 0.5f});
    script.progress = bar.getComponent<RectTransform>();
    script.progressWidth = 900;
    script.status = overlay::label(backdrop, "HouseAdStatus", "", {0.5f, 0}, {0, 100}, {600, 36}, 24);
  }
  overlay_ = root;
}

// The handles the game holds; dropping one takes its ad off the screen.
class HouseBanner final : public BannerView {
 public:
  explicit HouseBanner(std::shared_ptr<AdCore> core) : core_(std::move(core)) {}
  // AdCore declares no destructor, so this call is what removes the overlay and, for the
  // full-screen handles below, frees the screen for the next ad.
  ~HouseBanner() override { core_->destroy(); }
  StaticEvent<>& onAdLoaded() override { return core_->loaded; }
  StaticEvent<std::string>& onAdFailedToLoad() override { return core_->failedToLoad; }
  // The request's contents are not used; only the unit and the format choose the ad.
  void loadAd(const AdRequest&) override { core_->load(); }
  void destroy() override { core_->destroy(); }

 private:
  std::shared_ptr<AdCore> core_;
};

// This handle has no event for a failed show, which is why AdCore::show() queues a loaded
// interstitial instead of refusing it.
class HouseInterstitial final : public InterstitialAd {
 public:
  explicit HouseInterstitial(std::shared_ptr<AdCore> core) : core_(std::move(core)) {}
  ~HouseInterstitial() override { core_->destroy(); }
  StaticEvent<>& onAdLoaded() override { return core_->loaded; }
  StaticEvent<std::string>& onAdFailedToLoad() override { return core_->failedToLoad; }
  StaticEvent<>& onAdClosed() override { return core_->closed; }
  void loadAd(const AdRequest&) override { core_->load(); }
  bool isLoaded() const override { return core_->isLoaded(); }
  void show() override { core_->show(); }
  void destroy() override { core_->destroy(); }

 private:
  std::shared_ptr<AdCore> core_;
};

// There is no destroy() here: the game takes a rewarded ad down by dropping the handle.
class HouseRewarded final : public RewardedAd {
 public:
  explicit HouseRewarded(std::shared_ptr<AdCore> core) : core_(std::move(core)) {}
  ~HouseRewarded() override { core_->destroy(); }
  StaticEvent<>& onAdLoaded() override { return core_->loaded; }
  StaticEvent<AdReward>& onUserEarnedReward() override { return core_->earnedReward; }
  StaticEvent<>& onAdClosed() override { return core_->closed; }
  StaticEvent<std::string>& onAdFailedToLoad() override { return core_->failedToLoad; }
  StaticEvent<std::string>& onAdFailedToShow() override { return core_->failedToShow; }
  void loadAd(const AdRequest&) override { core_->load(); }
  bool isLoaded() const override { return core_->isLoaded(); }
  void show() override { core_->show(); }
  bool isShowing() const override { return core_->isShowing(); }

 private:
  std::shared_ptr<AdCore> core_;
};

}  // namespace

HouseAdNetwork::HouseAdNetwork(HouseAdConfig config) : shared_(std::make_shared<Shared>(std::move(config))) {}

HouseAdNetwork::~HouseAdNetwork() = default;

void HouseAdNetwork::initialize(const std::string& applicationId) {
  // A rejected identifier leaves the flag as it was, so it does not switch off a network that is
  // already initialised.
  if (!isApplicationId(applicationId)) {
    log::warn("ad network: \"{}\" is not an application identifier; ads stay off", applicationId);
    return;
  }
  shared_->initialized = true;
  log::info("ad network: initialised for {}", applicationId);
}

bool HouseAdNetwork::initialized() const { return shared_->initialized; }

// The size asked for is ignored; buildOverlay() draws every banner at twice AdSize::banner().
std::unique_ptr<BannerView> HouseAdNetwork::createBanner(const std::string& unitId, AdSize, AdPosition position) {
  return std::make_unique<HouseBanner>(std::make_shared<AdCore>(shared_, AdFormat::Banner, unitId, position));
}

std::unique_ptr<InterstitialAd> HouseAdNetwork::createInterstitial(const std::string& unitId) {
  return std::make_unique<HouseInterstitial>(
      std::make_shared<AdCore>(shared_, AdFormat::Interstitial, unitId, AdPosition::Top));
}

std::unique_ptr<RewardedAd> HouseAdNetwork::createRewardedAd(const std::string& unitId) {
  return std::make_unique<HouseRewarded>(
      std::make_shared<AdCore>(shared_, AdFormat::Rewarded, unitId, AdPosition::Top));
}

bool HouseAdNetwork::isApplicationId(std::string_view text) { return hasPublisherForm(text, "app"); }
bool HouseAdNetwork::isUnitId(std::string_view text) { return hasPublisherForm(text, "unit"); }

// Waits for the fetches only. Their results are still delivered at a later frame start, so a test
// must also run frames before it sees the events.
void HouseAdNetwork::drain() { shared_->worker.drain(); }

}  // namespace s3d

/*
 * Runs sign-in, score reports and leaderboard reads as jobs on one worker and brings each result
 * back to the main thread, where the sign-in state and the screen are kept. A job uses the core
 * through a plain pointer, which holds because the worker is the core's last member and so goes
 * first. The way back holds a weak pointer instead, so a result that arrives after the platform is
 * gone is dropped without calling the handler. Scores need a completed sign-in, and sign-in needs
 * initialize() first; showing a leaderboard needs neither.
 */
#include "backends/games/LocalGamePlatform.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include "backends/OverlayWidgets.h"
#include "backends/games/GamesStore.h"
#include "platform/core/GameObject.h"
#include "platform/core/MainThread.h"
#include "platform/core/Ref.h"
#include "platform/core/Script.h"
#include "platform/log/Log.h"
#include "platform/ui/Text.h"

namespace s3d {

// Held by a shared pointer so that deliveries can watch it weakly. The main-thread fields have no
// lock: jobs get copies of the id and name and hand results back by value.
struct LocalGamePlatform::Core {
  explicit Core(LocalGamePlatformConfig c) : config(std::move(c)), worker("game services", config.worker) {}

  LocalGamePlatformConfig config;

  // Main thread.
  bool initialized = false;
  // Read by trace() without a lock, so tracing belongs on the main thread.
  bool debugLog = false;
  bool active = false;
  bool signedIn = false;
  // The id and name are filled in together with signedIn; a later failed sign-in leaves all three
  // as they were.
  std::string id;
  std::string name;
  Ref<GameObject> screen;

  // Worker only.
  std::shared_ptr<games::ScoreKeeper> store =
      config.keeper ? config.keeper : std::make_shared<games::GamesStore>(config.databaseFile);

  // Last: destroyed first, so a job still running sees the rest alive.
  ServiceWorker worker;

  // The message is formatted only when the debug log is on.
  template <class... A>
  void trace(fmt::format_string<A...> format, A&&... args) {
    if (debugLog) log::debug("[game services] {}", fmt::format(format, std::forward<A>(args)...));
  }
};

namespace {

using Core = LocalGamePlatform::Core;

// Carries the outcome from the worker to the main thread by value; error matters only when ok is
// false.
struct SignInResult {
  bool ok = false;
  std::string id;
  std::string error;
};

// The player's stable id, made on the first sign-in (worker).
SignInResult loadProfile(Core& core) {
  SignInResult r;
  if (auto id = core.store->playerId(r.error)) {
    r.ok = true;
    r.id = std::move(*id);
  }
  return r;
}

using Row = games::ScoreRow;

// The leaderboard screen's script: its close control.
class LeaderboardScreen final : public Script {
 public:
  explicit LeaderboardScreen(GameObject& owner) : Script(owner) {
    // The operation's name must match the one buildScreen() gives the close button.
    registerOperation("close", [this] { s3d::destroy(gameObject()); });
  }
};

// Main thread only, as it reads the sign-in state and creates game objects.
void buildScreen(Core& core, const std::string& board, const std::vector<Row>& rows) {
  // The earlier screen goes first, so showing a board twice does not stack two screens.
  if (GameObject* old = core.screen.get()) s3d::destroy(*old);
  GameObject& root = overlay::canvas(leaderboardscreen::kObject, overlay::kPlatformOrder);
  auto& script = root.addComponent<LeaderboardScreen>();
  GameObject& backdrop = overlay::fill(root, "LeaderboardBackdrop", Color{0, 0, 0, 0.8f});
  GameObject& card =
      overlay::panel(backdrop, "LeaderboardCard", {0.5f, 0.5f}, {0, 0}, {760, 640}, Color{0.1f, 0.14f, 0.22f, 1});
  // The board's name for players; one the platform was not told of is shown
  // as the plain "Leaderboard".
  const auto named = core.config.leaderboardTitles.find(board);
  // A title that is listed but empty also falls back to the plain one.
  const bool hasName = named != core.config.leaderboardTitles.end() && !named->second.empty();
  overlay::label(card, "LeaderboardTitle", hasName ? named->second : std::string("Leaderboard"), {0.5f, 1}, {0, -50},
                 {700, 56}, 40);
  // The empty text takes the name of row 0, so "LeaderboardRow0" exists with or without scores.
  if (rows.empty()) {
    overlay::label(card, std::string(leaderboardscreen::kRowPrefix) + "0", leaderboardscreen::kEmptyText, {0.5f, 0.5f},
                   {0, 0}, {700, 40}, 28);
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    // Without a sign-in no row is marked as the player's own.
    const bool mine = core.signedIn && row.player == core.id;
    // Object names count from 0 and ranks from 1. Rows step down by 44: row 0 sits at -140 and row
    // 9, the last of the default ten, at -536 in a card 640 high. A larger leaderboardRows needs a
    // taller card.
    Text& line = overlay::label(card, std::string(leaderboardscreen::kRowPrefix) + std::to_string(i),
                                fmt::format("{}. {}   {}", i + 1, row.name, row.score), {0.5f, 1},
                                {0, -140 - 44 * static_cast<float>(i)}, {680, 40}, 26);
    if (mine) line.setColor(Color{1, 0.85f, 0.3f, 1});
  }
  overlay::button(card, leaderboardscreen::kCloseButton, "Close", {0.5f, 0}, {0, 50}, {220, 64}, script, "close");
  core.screen = root;
}

}  // namespace

LocalGamePlatform::LocalGamePlatform(LocalGamePlatformConfig config)
    : core_(std::make_shared<Core>(std::move(config))) {}

LocalGamePlatform::~LocalGamePlatform() = default;

void LocalGamePlatform::initialize(const ClientConfiguration& configuration) {
  core_->initialized = true;
  core_->trace("initialised (saved games {}, server codes {})", configuration.enableSavedGames,
               configuration.requestServerAuthCode);
}

void LocalGamePlatform::setDebugLogEnabled(bool enabled) { core_->debugLog = enabled; }

GamePlatform& LocalGamePlatform::activate() {
  core_->active = true;
  core_->trace("activated");
  return *this;
}

std::string LocalGamePlatform::describe() const {
  // A keeper wins over the database file, the same choice the core makes for its store.
  if (core_->config.keeper) return "game services (player and leaderboards on the room server)";
  return core_->config.databaseFile.empty() ? "local game services (in memory)"
                                            : "local game services (" + core_->config.databaseFile.string() + ")";
}

void LocalGamePlatform::authenticate(std::function<void(bool success)> done) {
  Core* core = core_.get();
  std::weak_ptr<Core> weak = core_;
  // Fixed before the job is queued, so the time the job takes counts towards the delay instead of
  // adding to it.
  const double due = dueIn(core->config.signInSeconds);
  if (!core->initialized) {
    log::warn("game services: sign-in refused: the platform is not initialised");
    deliverAt(due, [done = std::move(done)] {
      if (done) done(false);
    });
    return;
  }
  core->trace("signing in");
  core->worker.run([core, weak, due, done = std::move(done)]() mutable {
    SignInResult result = loadProfile(*core);
    deliverAt(due, [weak, result = std::move(result), done = std::move(done)] {
      auto self = weak.lock();
      if (!self) return;
      bool ok = result.ok;
      // Applied after the id was loaded, so even a refused first sign-in has already made and
      // stored the id.
      if (ok && self->config.refuseSignIn) {
        ok = false;
        log::info("game services: the player did not sign in");
      } else if (!ok) {
        log::warn("game services: sign-in failed: {}", result.error);
      }
      if (ok) {
        self->signedIn = true;
        self->id = result.id;
        self->name = self->config.profileName.empty() ? systemAccountName() : self->config.profileName;
        self->trace("signed in as {}", self->name);
      }
      if (done) done(ok);
    });
  });
}

bool LocalGamePlatform::authenticated() const { return core_->signedIn; }
std::string LocalGamePlatform::userId() const { return core_->signedIn ? core_->id : std::string(); }
std::string LocalGamePlatform::userName() const { return core_->signedIn ? core_->name : std::string(); }

void LocalGamePlatform::reportScore(std::int64_t score, const std::string& leaderboardId,
                                    std::function<void(bool success)> done) {
  Core* core = core_.get();
  const double due = dueIn(core->config.reportSeconds);
  // With both conditions unmet, the log gives the missing sign-in as the reason.
  if (!core->signedIn || leaderboardId.empty()) {
    log::warn("game services: score {} not reported: {}", score,
              core->signedIn ? "no leaderboard identifier" : "the player is not signed in");
    deliverAt(due, [done = std::move(done)] {
      if (done) done(false);
    });
    return;
  }
  core->trace("reporting {} to {}", score, leaderboardId);
  // The caller's handler moves along with the work, so that it is used and
  // dropped on the main thread only.
  core->worker.run([core, weak = std::weak_ptr<Core>(core_), due, board = leaderboardId, player = core->id,
                    name = core->name, score, done = std::move(done)]() mutable {
    std::string error;
    // The error text is logged here on the worker; the caller's handler learns only success or
    // failure.
    const bool ok = core->store->storeBest(board, player, name, score, error);
    if (!ok) log::warn("game services: {}", error);
    deliverAt(due, [weak, ok, done = std::move(done)] {
      if (weak.lock() && done) done(ok);
    });
  });
}

void LocalGamePlatform::showLeaderboard(const std::string& leaderboardId) {
  Core* core = core_.get();
  core->trace("showing leaderboard {}", leaderboardId);
  core->worker.run([core, weak = std::weak_ptr<Core>(core_), board = leaderboardId] {
    std::string error;
    auto rows = core->store->topScores(board, core->config.leaderboardRows, error);
    if (!rows) log::warn("game services: {}", error);
    // No delay is added here, unlike sign-in and score reports.
    MainThread::post([weak, board, rows = std::move(rows)] {
      auto self = weak.lock();
      if (!self) return;
      // A failed read leaves a screen that is already open untouched; an empty board is not a
      // failure and shows the empty text.
      if (!rows) {
        log::warn("game services: the leaderboard {} cannot be read", board);
        return;
      }
      buildScreen(*self, board, *rows);
    });
  });
}

std::string LocalGamePlatform::systemAccountName() {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  // The entry's strings live in the buffer, so the name is copied into the returned string before
  // the buffer goes. A failed look-up, also one that needs a larger buffer, falls through to USER
  // and then to "Player".
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_name != nullptr && found->pw_name[0] != '\0') {
    return found->pw_name;
  }
  if (const char* user = std::getenv("USER"); user != nullptr && user[0] != '\0') return user;
  return "Player";
}

void LocalGamePlatform::drain() { core_->worker.drain(); }

}  // namespace s3d

#include "server/records/RecordsService.h"

#include "engine/records/JsonValue.h"
#include "engine/records/KeyPath.h"
#include "platform/log/Log.h"
#include "server/records/AccessRules.h"
#include "server/records/RecordCodes.h"
#include "server/records/Tokens.h"

#include <atomic>

namespace s3d::server {

struct RecordsService::Session {
  std::uint64_t serial = 0;  // the connection it belongs to
  bool signedIn = false;
  PlayerRow player;
};

struct RecordsService::Outbox {
  struct Reply {
    std::size_t slot;
    std::uint64_t serial;
    wire::ServerMessage message;
  };
  std::mutex mutex;
  std::vector<Reply> replies;
};

namespace {

std::atomic<std::uint64_t> nextEndpointId{1};

// Characters in a UTF-8 text; -1 when it is not UTF-8 or holds a control character.
long characters(std::string_view text) {
  long count = 0;
  for (std::size_t i = 0; i < text.size(); ++count) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t extra = 0;
    if (c < 0x80) {
      if (c < 0x20 || c == 0x7f) return -1;
    } else if (c >= 0xc2 && c <= 0xdf) {
      extra = 1;
    } else if (c >= 0xe0 && c <= 0xef) {
      extra = 2;
    } else if (c >= 0xf0 && c <= 0xf4) {
      extra = 3;
    } else {
      return -1;
    }
    if (text.size() - i - 1 < extra) return -1;
    for (std::size_t k = 1; k <= extra; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) >> 6) != 2) return -1;
    }
    i += extra + 1;
  }
  return count;
}

bool isHexToken(std::string_view token) {
  if (token.size() != 64) return false;
  for (char ch : token) {
    if (!((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f'))) return false;
  }
  return true;
}

std::uint32_t requestIdOf(const wire::ClientMessage& m) {
  switch (m.body_case()) {
    case wire::ClientMessage::kSignIn: return m.sign_in().request_id();
    case wire::ClientMessage::kWriteRecord: return m.write_record().request_id();
    case wire::ClientMessage::kReadRecord: return m.read_record().request_id();
    case wire::ClientMessage::kReportScore: return m.report_score().request_id();
    case wire::ClientMessage::kGetScores: return m.get_scores().request_id();
    default: return 0;
  }
}

wire::ServerMessage refusal(std::uint32_t requestId, int code, std::string message) {
  wire::ServerMessage out;
  auto* r = out.mutable_record_refused();
  r->set_request_id(requestId);
  r->set_code(code);
  r->set_message(std::move(message));
  return out;
}

}  // namespace

bool isRecordsRequest(const wire::ClientMessage& message) {
  switch (message.body_case()) {
    case wire::ClientMessage::kSignIn:
    case wire::ClientMessage::kWriteRecord:
    case wire::ClientMessage::kReadRecord:
    case wire::ClientMessage::kReportScore:
    case wire::ClientMessage::kGetScores: return true;
    default: return false;
  }
}

wire::ServerMessage noRecordsReply(const wire::ClientMessage& message) {
  return refusal(requestIdOf(message), kNoRecords, "This server keeps no records");
}

// ---- the service --------------------------------------------------------

std::unique_ptr<RecordsService> RecordsService::open(const std::string& databaseUrl,
                                                     const std::filesystem::path& dataDir, std::string& error,
                                                     RecordsLimits limits) {
  std::unique_ptr<RecordStore> store = makeRecordStore(databaseUrl, dataDir, error);
  if (!store) return nullptr;
  if (!store->open(error)) {
    error = store->describe() + ": " + error;
    return nullptr;
  }
  return std::make_unique<RecordsService>(std::move(store), limits);
}

RecordsService::RecordsService(std::unique_ptr<RecordStore> store, RecordsLimits limits)
    : store_(std::move(store)), limits_(limits), description_(store_->describe()) {
  worker_ = std::thread([this] { run(); });
}

RecordsService::~RecordsService() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  worker_.join();
}

void RecordsService::post(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void RecordsService::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    if (jobs_.empty()) return;  // stopping, with everything done
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    busy_ = true;
    lock.unlock();
    job();
    lock.lock();
    busy_ = false;
    if (jobs_.empty()) idle_.notify_all();
  }
}

void RecordsService::drain() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

void RecordsService::submit(std::shared_ptr<Outbox> outbox, std::uint64_t endpoint, std::size_t slot,
                            std::uint64_t serial, wire::ClientMessage message) {
  bool full = false;
  {
    std::lock_guard lock(mutex_);
    full = jobs_.size() >= limits_.maxQueuedRequests;
  }
  if (full) {
    std::lock_guard lock(outbox->mutex);
    outbox->replies.push_back({slot, serial,
                               refusal(requestIdOf(message), kRecordsUnavailable,
                                       "The records are busy just now; try again later")});
    return;
  }
  post([this, outbox = std::move(outbox), endpoint, slot, serial, message = std::move(message)] {
    std::unique_ptr<Session>& session = sessions_[{endpoint, slot}];
    // A slot's earlier connection is over once another asks from it.
    if (!session || session->serial != serial) {
      session = std::make_unique<Session>();
      session->serial = serial;
    }
    wire::ServerMessage reply = answer(*session, message);
    std::lock_guard lock(outbox->mutex);
    outbox->replies.push_back({slot, serial, std::move(reply)});
  });
}

void RecordsService::forgetEndpoint(std::uint64_t endpoint) {
  post([this, endpoint] {
    auto from = sessions_.lower_bound({endpoint, 0});
    auto to = sessions_.lower_bound({endpoint + 1, 0});
    sessions_.erase(from, to);
  });
}

wire::ServerMessage RecordsService::answer(Session& session, const wire::ClientMessage& m) {
  const std::uint32_t id = requestIdOf(m);
  wire::ServerMessage out;
  std::string error;
  // A database fault is logged here in full; the client hears it plainly.
  auto unavailable = [&](const char* what) {
    log::error("records: {} failed on {}: {}", what, store_->describe(), error);
    return refusal(id, kRecordsUnavailable, "The records are unavailable just now; try again later");
  };

  if (m.body_case() == wire::ClientMessage::kSignIn) {
    const wire::SignIn& s = m.sign_in();
    std::string name = s.name().empty() ? std::string("Player") : s.name();
    const long length = characters(name);
    if (length < 1 || static_cast<std::size_t>(length) > limits_.maxNameLength) {
      return refusal(id, kBadRecordRequest,
                     "A player's name has 1 to " + std::to_string(limits_.maxNameLength) +
                         " characters, none of them a control character");
    }
    if (s.token().empty()) {
      auto token = newSignInToken();
      auto playerId = newPlayerId();
      if (!token || !playerId) {
        error = "the system's random generator failed";
        return unavailable("a new player");
      }
      PlayerRow player{*playerId, name};
      if (!store_->addPlayer(player, tokenHash(*token), error)) return unavailable("a new player");
      session.signedIn = true;
      session.player = player;
      log::info("records: new player {}", player.id);
      auto* r = out.mutable_signed_in();
      r->set_request_id(id);
      r->set_player_id(player.id);
      r->set_name(player.name);
      r->set_token(*token);
      return out;
    }
    if (!isHexToken(s.token())) {
      return refusal(id, kSignInRefused, "Sign-in refused: that is not a token this server issued");
    }
    auto player = store_->playerByTokenHash(tokenHash(s.token()), error);
    if (!player) {
      if (!error.empty()) return unavailable("a sign-in");
      return refusal(id, kSignInRefused, "Sign-in refused: the token is not one this server issued");
    }
    if (player->name != name) {
      if (!store_->renamePlayer(player->id, name, error)) return unavailable("a rename");
      player->name = name;
    }
    session.signedIn = true;
    session.player = *player;
    auto* r = out.mutable_signed_in();
    r->set_request_id(id);
    r->set_player_id(player->id);
    r->set_name(player->name);
    return out;
  }

  if (!session.signedIn) return refusal(id, kNotSignedIn, "Sign in first: records are kept for signed-in players");
  const PlayerRow& me = session.player;

  auto checkPath = [&](const std::string& path, wire::ServerMessage& refused) {
    std::string why;
    if (cloud::validateKeyPath(path, nullptr, &why)) return true;
    refused = refusal(id, kBadPath, "\"" + cloud::printablePath(path) + "\" is not a key path: " + why);
    return false;
  };
  auto checkBoard = [&](const std::string& board, wire::ServerMessage& refused) {
    if (!board.empty() && board.size() <= limits_.maxBoardLength && characters(board) > 0) return true;
    refused = refusal(id, kBadRecordRequest,
                      "A leaderboard's identifier has 1 to " + std::to_string(limits_.maxBoardLength) +
                          " bytes of text");
    return false;
  };

  switch (m.body_case()) {
    case wire::ClientMessage::kWriteRecord: {
      const wire::WriteRecord& w = m.write_record();
      if (!checkPath(w.path(), out)) return out;
      AccessDecision allowed = mayWrite(w.path(), me.id);
      if (!allowed.allowed) return refusal(id, kNotYours, allowed.reason);
      std::string why;
      nlohmann::json value = records::parseJson(w.json(), &why);
      if (value.is_discarded()) return refusal(id, kBadValue, "The value is not JSON: " + why);
      std::vector<records::JsonLeaf> leaves;
      if (!records::flattenJson(value, w.path(), leaves, why)) return refusal(id, kBadValue, "The value " + why);
      if (!store_->replaceNode(w.path(), leaves, error)) return unavailable("a write");
      out.mutable_record_written()->set_request_id(id);
      return out;
    }
    case wire::ClientMessage::kReadRecord: {
      const std::string& path = m.read_record().path();
      if (!checkPath(path, out)) return out;
      AccessDecision allowed = mayRead(path, me.id);
      if (!allowed.allowed) return refusal(id, kReadRefused, allowed.reason);
      auto leaves = store_->readNode(path, error);
      if (!leaves) return unavailable("a read");
      auto* v = out.mutable_record_value();
      v->set_request_id(id);
      v->set_exists(!leaves->empty());
      if (leaves->size() == 1 && leaves->front().first == path) {
        v->set_json(leaves->front().second);
      } else if (!leaves->empty()) {
        nlohmann::json tree = nlohmann::json::object();
        for (auto& [full, text] : *leaves) {
          std::string why;
          nlohmann::json leaf = records::parseJson(text, &why);
          if (leaf.is_discarded()) {
            error = "the stored value at '" + cloud::printablePath(full) + "' is unreadable: " + why;
            return unavailable("a read");
          }
          records::placeLeaf(tree, std::string_view(full).substr(path.size() + 1), std::move(leaf));
        }
        v->set_json(records::dumpCompact(tree));
      }
      return out;
    }
    case wire::ClientMessage::kReportScore: {
      const wire::ReportScore& r = m.report_score();
      if (!r.player_id().empty() && r.player_id() != me.id) {
        return refusal(id, kNotYours,
                       "A player reports only its own score; \"" + cloud::printablePath(r.player_id()) +
                           "\" is not this player");
      }
      if (!checkBoard(r.board(), out)) return out;
      auto best = store_->storeBest(r.board(), me, r.score(), error);
      if (!best) return unavailable("a score");
      auto* s = out.mutable_score_reported();
      s->set_request_id(id);
      s->set_best(*best);
      return out;
    }
    case wire::ClientMessage::kGetScores: {
      const wire::GetScores& g = m.get_scores();
      if (!checkBoard(g.board(), out)) return out;
      const int limit = g.limit() == 0 ? limits_.defaultScoreRows : g.limit();
      if (limit < 1 || limit > limits_.maxScoreRows) {
        return refusal(id, kBadRecordRequest,
                       "A leaderboard is read 1 to " + std::to_string(limits_.maxScoreRows) + " rows at a time");
      }
      auto rows = store_->topScores(g.board(), limit, error);
      if (!rows) return unavailable("a leaderboard read");
      auto* s = out.mutable_scores();
      s->set_request_id(id);
      for (const ScoreRow& row : *rows) {
        auto* e = s->add_rows();
        e->set_player_id(row.player);
        e->set_name(row.name);
        e->set_score(row.score);
      }
      return out;
    }
    default: return refusal(id, kBadRecordRequest, "Not a records request");
  }
}

// ---- one loop's endpoint --------------------------------------------------

RecordsEndpoint::RecordsEndpoint(RecordsService& service)
    : service_(service), id_(nextEndpointId++), outbox_(std::make_shared<RecordsService::Outbox>()) {}

RecordsEndpoint::~RecordsEndpoint() { service_.forgetEndpoint(id_); }

void RecordsEndpoint::handle(std::size_t slot, const wire::ClientMessage& message) {
  if (slot >= serials_.size()) serials_.resize(slot + 1, 0);
  service_.submit(outbox_, id_, slot, serials_[slot], message);
}

void RecordsEndpoint::forget(std::size_t slot) {
  if (slot >= serials_.size()) serials_.resize(slot + 1, 0);
  ++serials_[slot];
}

void RecordsEndpoint::deliver(const std::function<void(std::size_t, const wire::ServerMessage&)>& send) {
  std::vector<RecordsService::Outbox::Reply> ready;
  {
    std::lock_guard lock(outbox_->mutex);
    if (outbox_->replies.empty()) return;
    ready.swap(outbox_->replies);
  }
  for (const auto& reply : ready) {
    if (reply.slot < serials_.size() && serials_[reply.slot] == reply.serial) send(reply.slot, reply.message);
  }
}

}  // namespace s3d::server

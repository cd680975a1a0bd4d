#include "server/records/Schema.h"

#include <array>

namespace s3d::server {
namespace {

constexpr std::array<MigrationStep, 3> kVersion1{{
    // A player: its id, the name it gave, and its token's hash (never the token).
    {"CREATE TABLE players(id TEXT PRIMARY KEY, name TEXT NOT NULL, token_hash TEXT NOT NULL UNIQUE,"
     " created BIGINT NOT NULL)"},
    // The records tree, one row per leaf under its full key path. A node's
    // leaves are the range [path + "/", path + "0"), which needs byte order:
    // SQLite compares text so; PostgreSQL needs the "C" collation for it.
    {"CREATE TABLE nodes(path TEXT PRIMARY KEY, value TEXT NOT NULL)",
     "CREATE TABLE nodes(path TEXT COLLATE \"C\" PRIMARY KEY, value TEXT NOT NULL)"},
    // Each player's best per board; `reached` orders equal scores.
    {"CREATE TABLE scores(board TEXT NOT NULL, player TEXT NOT NULL, name TEXT NOT NULL, score BIGINT NOT NULL,"
     " reached BIGINT NOT NULL, PRIMARY KEY(board, player))"},
}};

// The leaderboard read by rank without sorting the board.
constexpr std::array<MigrationStep, 1> kVersion2{{
    {"CREATE INDEX scores_rank ON scores(board, score DESC, reached)"},
}};

constexpr std::array<Migration, 2> kMigrations{{
    {1, kVersion1},
    {2, kVersion2},
}};

}  // namespace

std::span<const Migration> migrations() { return kMigrations; }
int currentSchemaVersion() { return kMigrations.back().version; }

}  // namespace s3d::server

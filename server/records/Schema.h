// The records schema, as numbered migrations that SQLite and PostgreSQL
// both run: a store at version N runs the steps after N in one transaction
// each and records the version reached in schema_version. The statements
// use what both engines read alike (TEXT, BIGINT, ON CONFLICT); where
// they differ a step carries PostgreSQL's own words.
#pragma once

#include <span>
#include <string_view>

namespace s3d::server {

// One statement; `postgres` is set where PostgreSQL needs other words.
struct MigrationStep {
  std::string_view sql;
  std::string_view postgres = {};
  std::string_view forPostgres() const { return postgres.empty() ? sql : postgres; }
};

struct Migration {
  int version;                               // the version it brings the schema to
  std::span<const MigrationStep> steps;      // run in order
};

// In order, version 1 first.
std::span<const Migration> migrations();
int currentSchemaVersion();

// Run first on every open; harmless when the table is there.
inline constexpr std::string_view kCreateVersionTable =
    "CREATE TABLE IF NOT EXISTS schema_version(version BIGINT NOT NULL)";

}  // namespace s3d::server

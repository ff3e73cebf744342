// The whole database schema: its tables and indexes in creation order, and the data
// migrations that bring an older database's rows to the current version.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/db.h"

namespace core {

// Written once in SQLite's dialect; on PostgreSQL the tables' types are translated, the
// triggers built in its own form and the functions SQLite has built in are created first
// (pg_dialect.h).
const std::vector<std::string>& SchemaStatements(sql::Engine engine = sql::Engine::SQLite);

// Statements that move a database's rows from version - 1 to `version` (schema_version); each
// runs once, in the start-up transaction, after the schema statements.
struct Migration {
  int version;
  std::vector<std::string> statements;
};
const std::vector<Migration>& Migrations(sql::Engine engine = sql::Engine::SQLite);

}  // namespace core

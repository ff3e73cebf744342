// The whole database schema: its tables and indexes in creation order, and the data
// migrations that bring an older database's rows to the current version.
#pragma once

#include <string_view>
#include <vector>

namespace core {

const std::vector<std::string_view>& SchemaStatements();

// Statements that move a database's rows from version - 1 to `version` (schema_version); each
// runs once, in the start-up transaction, after the schema statements.
struct Migration {
  int version;
  std::vector<std::string_view> statements;
};
const std::vector<Migration>& Migrations();

}  // namespace core

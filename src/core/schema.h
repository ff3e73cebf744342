// The whole database schema: sixteen tables and their indexes, in creation order.
#pragma once

#include <string_view>
#include <vector>

namespace core {

const std::vector<std::string_view>& SchemaStatements();

}  // namespace core

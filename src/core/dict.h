// Settings (the config table) and dictionaries: records and operations (dict.cpp).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/records.h"

namespace core {

struct Settings {
  std::string communityName, companyName;
  int64_t urgeDays = 0;
  std::string defaultCycle, receiptTitle, receiptPrefix;
  HOLLENBY_FIELDS(f("communityName", communityName); f("companyName", companyName);
                  f("urgeDays", urgeDays); f("defaultCycle", defaultCycle);
                  f("receiptTitle", receiptTitle); f("receiptPrefix", receiptPrefix);)
};

struct Dict {
  int64_t id = 0;
  std::string dtype, value;
  int64_t sort = 0;
  bool enabled = false;
  HOLLENBY_FIELDS(f("id", id); f("dtype", dtype); f("value", value); f("sort", sort);
                  f("enabled", enabled);)
};

// Every key of the config table with its value.
Result<std::map<std::string, std::string>> Config(Store& s);
// One key's value in what Config read, "" when the key is absent.
inline std::string ConfigValue(const std::map<std::string, std::string>& cfg,
                               const std::string& key) {
  auto it = cfg.find(key);
  return it == cfg.end() ? std::string() : it->second;
}
// Inserts or replaces the given keys in one transaction.
Status SetConfig(Store& s, const std::map<std::string, std::string>& values);
Result<Settings> GetSettings(Store& s);
Status SaveSettings(Store& s, Settings in);
// Every type when dtype is blank.
Result<std::vector<Dict>> ListDict(Store& s, const std::string& dtype);
// The same rows one at a time, for the export.
Result<CursorPtr<Dict>> OpenDictCursor(Store& s, const std::string& dtype);
Status SaveDict(Store& s, Dict d);
// Refused while business rows use the value.
Status DeleteDict(Store& s, int64_t id);

}  // namespace core

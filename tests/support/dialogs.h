// A file-dialog fake: answers every save and open dialog with `answer` ("" = cancel) and
// remembers what it was last asked.
#pragma once

#include <string>

#include "app/dialogs.h"

namespace testing_support {

class ScriptedDialogs final : public app::Dialogs {
 public:
  std::string answer;
  std::string title, suggested;
  app::FileFilter filter;
  int asked = 0;

  std::string SavePath(const std::string& t, const std::string& s,
                       const app::FileFilter& f) override {
    ++asked;
    title = t;
    suggested = s;
    filter = f;
    return answer;
  }
  std::string OpenPath(const std::string& t, const app::FileFilter& f) override {
    ++asked;
    title = t;
    filter = f;
    return answer;
  }
};

}  // namespace testing_support

// An AppTest whose file dialogs are scripted (the suite's SetUp hands `dialogs_` to the app
// after start()), with one step for an export: answer the save dialog with a file in the
// data folder, run the operation, check it saved there, read the workbook back.
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "excel/xlsx_reader.h"
#include "support/dialogs.h"
#include "support/fixture.h"

namespace testing_support {

class ExportAppTest : public AppTest {
 protected:
  nlohmann::json workbook(const std::string& op, const nlohmann::json& args,
                          const std::string& name) {
    dialogs_->answer = (dir_.path() / name).string();
    auto path = ok(op, args);
    EXPECT_EQ(path, dialogs_->answer);
    return ReadXlsx(path.get<std::string>());
  }

  std::shared_ptr<ScriptedDialogs> dialogs_ = std::make_shared<ScriptedDialogs>();
};

}  // namespace testing_support

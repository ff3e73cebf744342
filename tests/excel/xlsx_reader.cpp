#include "excel/xlsx_reader.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <cstdio>

namespace testing_support {

nlohmann::json ReadXlsx(const std::string& path) {
  // The system interpreter: the one that has Debian's openpyxl.
  std::string cmd =
      "/usr/bin/python3 '" HOLLENBY_SOURCE_DIR "/tests/excel/read_xlsx.py' '" + path + "' 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) {
    ADD_FAILURE() << "cannot run " << cmd;
    return nullptr;
  }
  std::string out;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  int status = pclose(p);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    ADD_FAILURE() << "reader failed on " << path << ":\n" << out;
    return nullptr;
  }
  return nlohmann::json::parse(out);
}

}  // namespace testing_support

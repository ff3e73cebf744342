/*
 * Runs openpyxl scripts and LibreOffice as shell commands and turns their results into JSON or
 * file paths for the tests. Arguments that vary are quoted for the shell, and one helper runs the
 * command, collects its output and records a test failure when it does not exit with 0.
 */
#include "excel/xlsx_reader.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <cstdio>
#include <fstream>

namespace fs = std::filesystem;

namespace testing_support {

namespace {

std::string quoted(const std::string& s) {
  // Inside single quotes the shell treats nothing as special except the closing quote, so each
  // quote closes the string, adds an escaped one and reopens it: it's becomes 'it'\''s'.
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The command's output (stdout and stderr); a failure is the test's.
std::string run(const std::string& cmd, bool& ok) {
  ok = false;
  FILE* p = popen((cmd + " 2>&1").c_str(), "r");
  if (!p) {
    ADD_FAILURE() << "cannot run " << cmd;
    return "";
  }
  std::string out;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  int status = pclose(p);
  // Death by a signal counts as failure too, since WEXITSTATUS has a meaning only after a normal
  // exit.
  ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!ok) ADD_FAILURE() << cmd << " failed:\n" << out;
  return out;
}

}  // namespace

nlohmann::json ReadXlsx(const std::string& path) {
  // The system interpreter: the one that has Debian's openpyxl.
  bool ok = false;
  std::string out =
      run("/usr/bin/python3 " + quoted(HOLLENBY_SOURCE_DIR "/tests/excel/read_xlsx.py") + " " +
              quoted(path),
          ok);
  if (!ok) return nullptr;
  // The output includes stderr, so the script must print nothing but its JSON when it succeeds.
  return nlohmann::json::parse(out);
}

void RunPython(const std::string& program, const std::vector<std::string>& args) {
  std::string cmd = "/usr/bin/python3 -c " + quoted("import openpyxl\n" + program);
  for (const auto& a : args) cmd += " " + quoted(a);
  bool ok = false;
  run(cmd, ok);
}

std::vector<std::string> OfficeConvert(const std::vector<std::string>& files, const std::string& to,
                                       const fs::path& dir, const std::string& infilter) {
  fs::path out = dir / "converted";
  fs::create_directories(out);
  std::string cmd = "soffice --headless --norestore --nolockcheck " +
                    quoted("-env:UserInstallation=file://" + (dir / "office-profile").string()) +
                    (infilter.empty() ? "" : " " + quoted("--infilter=" + infilter)) +
                    " --convert-to " + quoted(to) + " --outdir " + quoted(out.string());
  for (const auto& f : files) cmd += " " + quoted(f);
  bool ok = false;
  std::string log = run(cmd, ok);
  // "csv:Text - txt" gives ".csv"; without a colon, find returns npos and the whole of "xlsx" is
  // used.
  std::string ext = "." + to.substr(0, to.find(':'));
  std::vector<std::string> converted;
  for (const auto& f : files) {
    // Only the file name is kept, so inputs from different folders need different stems.
    fs::path p = out / fs::path(f).filename().replace_extension(ext);
    if (!fs::exists(p)) ADD_FAILURE() << "LibreOffice made no " << p << ":\n" << log;
    // Added even when missing, so that results keep the positions of the inputs.
    converted.push_back(p.string());
  }
  return converted;
}

}  // namespace testing_support

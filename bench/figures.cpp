#include "figures.h"

#include <fmt/format.h>

#include <cstdio>
#include <map>
#include <utility>
#include <vector>

namespace bench {

namespace {

struct Line {
  std::string name;
  double ours = 0, limit = 0;
};

struct Engine {
  std::string label;
  std::vector<Line> lines;
};

std::vector<Engine>& engines() {
  static std::vector<Engine> all;
  return all;
}

// Times below 10 ms with three decimals, so the short lists' ratios can be read off.
std::string ms(double v) {
  return v < 10 ? fmt::format("{:.3f}", v) : fmt::format("{:.1f}", v);
}

std::string ratio(const Line& l) {
  return l.limit > 0 ? fmt::format("{:.2f}x", l.ours / l.limit) : "";
}

}  // namespace

void StartEngine(const std::string& label) {
  engines().push_back({label, {}});
}

void Record(const std::string& name, double ours, double limit) {
  if (engines().empty()) StartEngine("");
  engines().back().lines.push_back({name, ours, limit});
}

void Figure(const std::string& name, double ours, double limit) {
  std::printf("%-40s %10s ms %13s %9s\n", name.c_str(), ms(ours).c_str(),
              limit > 0 ? (ms(limit) + " ms").c_str() : "", ratio({name, ours, limit}).c_str());
  Record(name, ours, limit);
}

void PrintSideBySide() {
  const auto& all = engines();
  if (all.size() < 2) return;
  const Engine& a = all.back();   // the engine asked for
  const Engine& b = all.front();  // the default one, beside it
  // Lines are matched by name and occurrence: the same operations run in the same order, but
  // a line of one engine alone (SQLite's file check) has no partner.
  std::map<std::pair<std::string, int>, const Line*> other;
  std::map<std::string, int> seen;
  for (const auto& l : b.lines) other[{l.name, seen[l.name]++}] = &l;
  seen.clear();
  std::printf("\n%-40s %11s %11s %8s %11s %11s %8s\n", "operation", ("ours " + a.label).c_str(),
              "limit", "ratio", ("ours " + b.label).c_str(), "limit", "ratio");
  auto cells = [](const Line* l) {
    if (!l) return fmt::format("{:>11} {:>11} {:>8}", "", "", "");
    return fmt::format("{:>11} {:>11} {:>8}", ms(l->ours), l->limit > 0 ? ms(l->limit) : "",
                       ratio(*l));
  };
  for (const auto& l : a.lines) {
    auto it = other.find({l.name, seen[l.name]++});
    const Line* o = it == other.end() ? nullptr : it->second;
    if (o) other.erase(it);
    std::printf("%-40s %s %s\n", l.name.c_str(), cells(&l).c_str(), cells(o).c_str());
  }
  for (const auto& l : b.lines)  // the default engine's own lines, in its order
    for (const auto& [key, left] : other)
      if (left == &l)
        std::printf("%-40s %s %s\n", l.name.c_str(), cells(nullptr).c_str(), cells(&l).c_str());
}

}  // namespace bench

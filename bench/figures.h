// The figures of a run: one line per operation (ours, its limit, the ratio), printed as each
// is measured and kept per engine, so a run on both engines ends with one table of the two
// side by side.
#pragma once

#include <string>

namespace bench {

// The engine the following figures belong to ("SQLite", "PostgreSQL").
void StartEngine(const std::string& label);
// Prints one line and keeps it: times in milliseconds, limit 0 when there is none.
void Figure(const std::string& name, double ours, double limit);
// Keeps a line that was printed in a form of its own.
void Record(const std::string& name, double ours, double limit);
// Every operation with each engine's ours, limit and ratio, the last engine first, lines in
// the order measured; nothing when only one engine ran.
void PrintSideBySide();

}  // namespace bench

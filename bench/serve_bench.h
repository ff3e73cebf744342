// Serve-mode round trips over HTTP against the same calls in process.
#pragma once

#include <string>

#include "app/app.h"

namespace bench {

// `binary` is the hollenby executable; it is started on the current HOLLENBY_DATA_DIR.
void BenchServe(app::App& a, const std::string& binary, int runs);

}  // namespace bench

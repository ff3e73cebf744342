// The checks in front of every serve-mode request: a per-run token (32 random bytes,
// URL-safe Base64) on everything under /api/, a Host header naming this loopback server
// (against DNS rebinding), and no foreign Origin.
#pragma once

#include <string>
#include <string_view>

#include "core/error.h"

namespace shell {

core::Result<std::string> NewToken();

// Constant-time comparison, so the token cannot be guessed byte by byte from timing.
bool TokenMatches(std::string_view given, std::string_view token);

// Host must be "127.0.0.1:PORT" or "localhost:PORT" (localhost in any case).
bool HostAllowed(std::string_view host, int port);

// An absent Origin (same-origin GET, tools) passes; otherwise it must be this server.
bool OriginAllowed(std::string_view origin, int port);

std::string Base64Url(std::string_view bytes);

}  // namespace shell

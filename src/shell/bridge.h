// The script that publishes window.hollenby.App.<Op>(...args) -> Promise to the page, one
// function per row of the operation table. The desktop posts to the web view's message
// handler; serve mode posts to /api/call with the token taken from the URL fragment.
#pragma once

#include <string>
#include <string_view>

#include "app/app.h"

namespace shell {

enum class BridgeKind { Desktop, Serve };

// Name of the WebKit script message handler the desktop bridge posts to.
inline constexpr const char* kMessageHandler = "hollenby";

std::string BridgeScript(BridgeKind kind);

// The reply envelope both shells hand back: {"ok":true,"result":<json>} or
// {"ok":false,"error":"...","code":"<ErrorCode name>"}. resultJson must already be JSON text.
std::string ReplyEnvelope(bool ok, std::string_view resultJson, std::string_view error,
                          std::string_view code);
// The envelope of an app::Reply (its detail stays behind).
std::string ReplyEnvelope(const app::Reply& r);

}  // namespace shell

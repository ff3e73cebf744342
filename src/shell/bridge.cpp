/*
 * Assembles the page script from text pieces and formats the replies that script unwraps.
 * BridgeScript opens a function with the operation names, adds one transport that defines `send`,
 * and ends with the shared tail that builds and publishes the object. The pieces are fragments of
 * one JavaScript function, so their order matters and none of them parses alone. On the way back,
 * ReplyEnvelope produces the ok/result or ok/error/code object that both transports turn into a
 * resolved value or a thrown Error.
 */
#include "shell/bridge.h"

#include <nlohmann/json.hpp>

#include "app/operation.h"

namespace shell {

namespace {

// Shared tail: builds the frozen App object from the names and the transport `send`.
constexpr std::string_view kPublish = R"JS(
  const App = {};
  for (const name of names) App[name] = (...args) => send(name, args);
  if (typeof uploadAttachment === 'function') App.UploadAttachment = uploadAttachment;
  if (typeof chooseImportFile === 'function') App.ChooseImportFile = chooseImportFile;
  Object.defineProperty(window, 'hollenby', {
    value: Object.freeze({ App: Object.freeze(App) }),
    writable: false, configurable: false, enumerable: false,
  });
})();
)JS";

// Ends right after "messageHandlers." because BridgeScript appends kMessageHandler there;
// kDesktopSend then closes the statement with its leading semicolon.
constexpr std::string_view kDesktop = R"JS(
  const unwrap = (text) => {
    const r = JSON.parse(text);
    if (r.ok) return r.result;
    throw Object.assign(new Error(r.error), { code: r.code });
  };
  const handler = window.webkit.messageHandlers.)JS";

// The two nulls fail the tail's typeof test, so UploadAttachment and ChooseImportFile, if listed
// as operations, keep going through `send` like the others.
constexpr std::string_view kDesktopSend = R"JS(;
  const send = (op, args) => handler.postMessage(JSON.stringify({ op, args })).then(unwrap);
  const uploadAttachment = null;
  const chooseImportFile = null;
)JS";

// An envelope with a boolean `ok` is honoured whatever the HTTP status; only a body without one
// becomes the no-response error. `settled` lets the first of change and cancel decide, and a
// cancelled pick resolves to null without any request. The file name is percent-encoded because
// fetch rejects header values with characters outside Latin-1.
constexpr std::string_view kServe = R"JS(
  const found = /(?:^#|&)token=([^&]*)/.exec(location.hash);
  const token = found ? decodeURIComponent(found[1]) : '';
  const post = async (path, body, headers) => {
    const res = await fetch(path, {
      method: 'POST', body, cache: 'no-store', credentials: 'omit',
      headers: Object.assign({ 'X-Hollenby-Token': token }, headers),
    });
    let r = null;
    try { r = await res.json(); } catch (_) { r = null; }
    if (!r || typeof r.ok !== 'boolean') throw new Error('本地服务无响应（HTTP ' + res.status + '）');
    if (r.ok) return r.result;
    throw Object.assign(new Error(r.error), { code: r.code });
  };
  const send = (op, args) =>
    post('/api/call', JSON.stringify({ op, args }), { 'Content-Type': 'application/json' });
  // The browser's own file picker stands in for the desktop's open dialog.
  const pickFile = (accept) => new Promise((resolve) => {
    const input = document.createElement('input');
    input.type = 'file';
    input.accept = accept;
    input.style.display = 'none';
    let settled = false;
    const done = (file) => {
      if (settled) return;
      settled = true;
      input.remove();
      resolve(file);
    };
    input.addEventListener('change', () => done(input.files && input.files[0] ? input.files[0] : null));
    input.addEventListener('cancel', () => done(null));
    document.body.appendChild(input);
    input.click();
  });
  const upload = async (accept, kind, headers) => {
    const file = await pickFile(accept);
    if (!file) return null;
    return post('/api/upload', file, Object.assign({
      'Content-Type': 'application/octet-stream',
      'X-Hollenby-File-Name': encodeURIComponent(file.name),
      'X-Hollenby-Upload-Kind': kind,
    }, headers));
  };
  const uploadAttachment = () => upload(
    '.jpg,.jpeg,.png,.webp,.pdf,image/jpeg,image/png,image/webp,application/pdf', 'attachment');
  const chooseImportFile = (importKind) => upload(
    '.xlsx,application/vnd.openxmlformats-officedocument.spreadsheetml.sheet', 'import',
    { 'X-Hollenby-Import-Kind': String(importKind || '') });
)JS";

}  // namespace

// The names are dumped as a JSON array, which is also a valid JavaScript literal, so quoting is
// taken care of.
std::string BridgeScript(BridgeKind kind) {
  nlohmann::json names = nlohmann::json::array();
  for (const auto& op : app::Operations()) names.push_back(op.name);

  // The early return makes a second run in the same page harmless: the published property is not
  // configurable, so defining it again with a new object would throw.
  std::string s = "(() => {\n  'use strict';\n  if (window.hollenby) return;\n  const names = ";
  s += names.dump();
  s += ";\n";
  if (kind == BridgeKind::Desktop) {
    s += kDesktop;
    s += kMessageHandler;
    s += kDesktopSend;
  } else {
    s += kServe;
  }
  s += kPublish;
  return s;
}

// A successful result is spliced in as it is, without parsing, so malformed text there would break
// the whole envelope. Empty text becomes null, giving {"ok":true,"result":null}.
std::string ReplyEnvelope(bool ok, std::string_view resultJson, std::string_view error,
                          std::string_view code) {
  if (ok) {
    std::string s = "{\"ok\":true,\"result\":";
    s += resultJson.empty() ? std::string_view("null") : resultJson;
    s += "}";
    return s;
  }
  // An empty code is sent as "Invalid". The replace handler turns malformed UTF-8 in the message
  // into U+FFFD, where the default handler would throw and lose the reply.
  nlohmann::json e = std::string(error);
  nlohmann::json c = std::string(code.empty() ? "Invalid" : code);
  return "{\"ok\":false,\"error\":" +
         e.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
         ",\"code\":" + c.dump() + "}";
}

std::string ReplyEnvelope(const app::Reply& r) {
  return ReplyEnvelope(r.ok, r.result, r.error, r.code);
}

}  // namespace shell

// Attachment operations: upload through the open-file dialog (or serve mode's upload),
// data URLs for display, and deletion. None writes a log row. The files are residents' ID
// cards and vouchers: uploading needs write access to a page whose records hold attachments;
// reading or deleting one follows the records that point at it (an owner: houses, a work
// order: workorder, a ledger entry: ledger), read for reading and write for deleting, on
// every such page. A file no record points at yet is its uploader's and the administrator's.
#include <nlohmann/json.hpp>

#include "app/attachment_rights.h"
#include "app/operation.h"
#include "core/access.h"
#include "core/attachment.h"

namespace app {

using core::Attachment;
using core::Result;
using core::Status;

namespace {

// Owners (houses), work orders and ledger entries hold attachment paths.
constexpr const char* kAttachmentPages = "houses|workorder|ledger";

// The file's canonical path once the signed-in account may read (or delete) it.
Result<std::string> mayUse(Ctx& c, const std::string& rel, bool write) {
  auto path = core::CanonicalAttachment(*c.store, rel);
  if (!path) return path;
  auto use = core::AttachmentUses(*c.store, *path);
  if (!use) return std::unexpected(use.error());
  if (!use->any()) {
    if (c.user.role == core::kRoleAdmin || c.app.uploadedBy(*path, c.user.id)) return path;
    return core::fail("当前账号没有该附件的访问权限");
  }
  for (auto [used, page] : {std::pair{use->owner, "houses"}, std::pair{use->workorder, "workorder"},
                            std::pair{use->ledger, "ledger"}})
    if (used)
      if (auto u = c.app.requirePage(page, write); !u) return std::unexpected(u.error());
  return path;
}

Result<Attachment> noted(App& app, const core::SessionUser& user, Result<Attachment> a) {
  if (a) app.noteUpload(a->path, user.id);
  return a;
}

}  // namespace

core::Status MayReferenceAttachments(Ctx& c, std::string_view paths) {
  std::vector<std::string> named;
  auto list = nlohmann::json::parse(paths, nullptr, false);
  if (list.is_array()) {
    for (const auto& p : list)
      if (p.is_string()) named.push_back(p.get<std::string>());
  } else if (!paths.empty()) {
    named.emplace_back(paths);
  }
  for (const auto& p : named) {
    if (!core::CanonicalAttachment(*c.store, p)) continue;  // no file of the folder
    if (auto r = mayUse(c, p, false); !r) return std::unexpected(r.error());
  }
  return {};
}

void App::noteUpload(const std::string& path, int64_t userId) {
  std::lock_guard lock(uploadsMu_);
  uploads_[path] = userId;
}

bool App::uploadedBy(const std::string& path, int64_t userId) const {
  std::lock_guard lock(uploadsMu_);
  auto it = uploads_.find(path);
  return it != uploads_.end() && it->second == userId;
}

void addAttachmentOperations(OperationTable& t) {
  t.add("UploadAttachment", write(kAttachmentPages), {},
        [](Ctx& c) -> Result<std::optional<Attachment>> {
          std::string chosen = c.app.dialogs().OpenPath(
              "选择附件",
              FileFilter{"图片或 PDF", {"*.jpg", "*.jpeg", "*.png", "*.webp", "*.pdf"}});
          if (chosen.empty()) return std::nullopt;
          auto a = noted(c.app, c.user, core::ImportAttachment(*c.store, chosen));
          if (!a) return std::unexpected(a.error());
          return *a;
        });

  t.add("GetAttachmentDataURL", read(kAttachmentPages), {"path"},
        [](Ctx& c, std::string path) -> Result<std::string> {
          auto checked = mayUse(c, path, false);
          if (!checked) return checked;
          return core::AttachmentDataURL(*c.store, *checked);
        });

  t.add("DeleteAttachment", write(kAttachmentPages), {"path"},
        [](Ctx& c, std::string path) -> Status {
          auto checked = mayUse(c, path, true);
          if (!checked) return std::unexpected(checked.error());
          return core::DeleteAttachment(*c.store, *checked);
        });
}

Reply App::uploadAttachmentBytes(const std::string& fileName, std::string_view bytes) {
  auto user = requirePage(kAttachmentPages, true);
  if (!user) return errorReply(user.error());
  auto store = db();
  if (!store) return errorReply(store.error());
  auto a = noted(*this, *user, core::SaveAttachment(**store, fileName, bytes));
  if (!a) return diagnosed(*this, "UploadAttachment", errorReply(a.error()));
  return okReply(encode(*a));
}

}  // namespace app

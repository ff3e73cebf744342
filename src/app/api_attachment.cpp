// Attachment operations: upload through the open-file dialog (or serve mode's upload),
// data URLs for display, and deletion. None writes a log row. The files are residents' ID
// cards and vouchers: reading one needs read access to a page whose records hold attachments,
// uploading or deleting needs write access to one.
#include "app/operation.h"
#include "core/attachment.h"

namespace app {

using core::Attachment;
using core::Result;
using core::Status;

// Owners (houses), work orders and ledger entries hold attachment paths.
constexpr const char* kAttachmentPages = "houses|workorder|ledger";

void addAttachmentOperations(OperationTable& t) {
  t.add("UploadAttachment", write(kAttachmentPages), {},
        [](Ctx& c) -> Result<std::optional<Attachment>> {
          std::string chosen = c.app.dialogs().OpenPath(
              "选择附件",
              FileFilter{"图片或 PDF", {"*.jpg", "*.jpeg", "*.png", "*.webp", "*.pdf"}});
          if (chosen.empty()) return std::nullopt;
          auto a = core::ImportAttachment(*c.store, chosen);
          if (!a) return std::unexpected(a.error());
          return *a;
        });

  t.add("GetAttachmentDataURL", read(kAttachmentPages), {"path"},
        [](Ctx& c, std::string path) { return core::AttachmentDataURL(*c.store, path); });

  t.add("DeleteAttachment", write(kAttachmentPages), {"path"},
        [](Ctx& c, std::string path) -> Status { return core::DeleteAttachment(*c.store, path); });
}

Reply App::uploadAttachmentBytes(const std::string& fileName, std::string_view bytes) {
  auto user = requirePage(kAttachmentPages, true);
  if (!user) return Reply{false, "null", user.error().message};
  auto store = db();
  if (!store) return Reply{false, "null", store.error().message};
  auto a = core::SaveAttachment(**store, fileName, bytes);
  if (!a) return errorReply(a.error());
  return okReply(encode(*a));
}

}  // namespace app

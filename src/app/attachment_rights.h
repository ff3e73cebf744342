// Who may read an attachment (api_attachment.cpp): the pages of the records that point at it,
// or, while none does, its uploader and the administrator. A record saved with attachment
// paths may only name files its author may read, so saving an owner or a work order never
// opens someone else's upload or another page's voucher to the houses or work-order page.
#pragma once

#include <string_view>

#include "app/operation.h"

namespace app {

// Every path in `paths` (one path, or a JSON array of paths, as the records store them) that
// names a file of the attachments folder must be readable by the signed-in account; other
// texts are left to the record's own rules.
core::Status MayReferenceAttachments(Ctx& c, std::string_view paths);

}  // namespace app

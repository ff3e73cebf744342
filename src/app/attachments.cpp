// Attachment operations.
#include "app/app.h"

namespace app {

Reply App::uploadAttachmentBytes(const std::string&, std::string_view) {
  return Reply{false, "null", "附件上传暂不可用"};
}

}  // namespace app

// The field a decoding error is about, in the words of the page: "input.id" of CreateUser is
// "账号编号", "query.page" is "页码". The argument path itself goes to the diagnostic log.
#pragma once

#include <string>
#include <string_view>

namespace app {

// The field at `path` ("order.houseId", "items[2].amountCents", "id") of operation `op`.
std::string FieldWords(std::string_view op, std::string_view path);

// "整数" -> "整数", "布尔值" -> "是或否", ... as the sentence "<field>应为<kind>" reads it.
std::string KindWords(std::string_view expected);

}  // namespace app

// The direct JSON writer of replies: the same text as the tree's writer for every scalar and
// text (invalid UTF-8 included), record keys in their declared order.
#include <gtest/gtest.h>

#include "app/codec.h"
#include "core/records.h"

namespace {

std::string treeText(const app::json& j) {
  return j.dump(-1, ' ', false, app::json::error_handler_t::replace);
}

struct Inner {
  std::string name;
  double area = 0;
  HOLLENBY_FIELDS(f("name", name); f("area", area);)
};

struct Outer {
  int64_t zeta = 0;
  bool alpha = false;
  std::vector<Inner> items;
  std::optional<Inner> maybe;
  HOLLENBY_FIELDS(f("zeta", zeta); f("alpha", alpha); f("items", items); f("maybe", maybe);)
};

}  // namespace

TEST(JsonWriter, TextsMatchTheTreeWriterByteForByte) {
  const std::string texts[] = {
      "",
      "3栋1801 王小明",
      "quote \" backslash \\ slash /",
      std::string("nul \0 bell \x07 del \x7f", 19),
      "\b\f\n\r\t\x1f",
      "emoji \xF0\x9F\x98\x80 U+FFFF \xEF\xBF\xBF",
      "cut \xE4\xB8",            // a sequence cut short
      "lone \x80 byte",          // a continuation byte alone
      "overlong \xC0\xAF",       // an overlong slash
      "surrogate \xED\xA0\x80",  // an encoded surrogate
      "too high \xF4\x90\x80\x80",
  };
  for (const auto& t : texts) EXPECT_EQ(app::toJsonText(t), treeText(t)) << t;
}

TEST(JsonWriter, NumbersReadBackAsTheSameValues) {
  for (int64_t v : {int64_t{0}, int64_t{-1}, INT64_MAX, INT64_MIN, int64_t{123456789012}})
    EXPECT_EQ(app::toJsonText(v), treeText(v));
  for (double v : {0.0, 89.5, 100.0, -0.25, 1e-7, 123456.789, 1e300}) {
    std::string text = app::toJsonText(v);
    auto back = app::json::parse(text);
    EXPECT_TRUE(back.is_number_float()) << text;
    EXPECT_EQ(back.get<double>(), v) << text;
  }
  EXPECT_EQ(app::toJsonText(std::nan("")), "0");
}

TEST(JsonWriter, RecordsKeepTheirDeclaredKeyOrder) {
  Outer o{.zeta = 7, .alpha = true, .items = {{"甲", 1.5}, {"乙\n", 2}}, .maybe = std::nullopt};
  std::string text = app::toJsonText(o);
  EXPECT_EQ(text, R"({"zeta":7,"alpha":true,"items":[{"name":"甲","area":1.5},)"
                  R"({"name":"乙\n","area":2.0}],"maybe":null})");
  EXPECT_EQ(app::json::parse(text), app::encode(o));  // the same value as the tree
  EXPECT_EQ(app::toJsonText(std::map<std::string, std::string>{{"b", "2"}, {"a", "1"}}),
            R"({"a":"1","b":"2"})");
}

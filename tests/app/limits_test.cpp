// What one bridge call may carry: nesting depth, text length, the echoed name, and the
// message envelope both shells hand to App::callMessage.
#include <gtest/gtest.h>

#include "app/codec.h"
#include "support/fixture.h"

using namespace testing_support;

namespace {

std::string nested(int depth, const std::string& inner = "") {
  return std::string(depth, '[') + inner + std::string(depth, ']');
}

}  // namespace

TEST(Nesting, CountsBracketsOutsideStringsOnly) {
  struct Case {
    std::string text;
    int limit;
    bool within;
  } cases[] = {
      {"[]", 1, true},
      {"[[]]", 1, false},
      {"[{\"a\":[1]}]", 3, true},
      {"[{\"a\":[1]}]", 2, false},
      {"[\"[[[[{{{{\"]", 1, true},     // brackets inside a string
      {"[\"\\\"[[[[\"]", 1, true},     // an escaped quote does not end the string
      {"[\"\\\\\",[[]]]", 2, false},   // an escaped backslash does
      {"]]]]" + nested(5), 2, false},  // no dip below zero buys depth
      {nested(70000), 32, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(app::NestingWithin(c.text, c.limit), c.within) << c.text.substr(0, 40);
}

class Limits : public AppTest {
 protected:
  void SetUp() override {
    start();
    createAdmin();
  }
  // A ListUsers call whose query carries an ignored key nested to `depth` in total.
  static std::string deepQuery(int depth) {
    return "[{\"page\":1,\"bogus\":" + nested(depth - 2, "1") + "}]";
  }
};

TEST_F(Limits, DeepNestingIsRefusedBeforeAnyParse) {
  EXPECT_TRUE(call("ListUsers", deepQuery(32)).ok);
  EXPECT_EQ(call("ListUsers", deepQuery(33)).error,
            "操作 ListUsers 的参数嵌套层数过多，最多 32 层");
  // Deep enough to overflow the stack of any recursive walk.
  EXPECT_EQ(call("ListDict", nested(70000)).error, "操作 ListDict 的参数嵌套层数过多，最多 32 层");

  auto message = [](const std::string& args) {
    return "{\"op\":\"ListUsers\",\"args\":" + args + "}";
  };
  EXPECT_TRUE(app_->callMessage(message(deepQuery(32))).ok);
  auto refused = app_->callMessage(message(deepQuery(33)));
  EXPECT_TRUE(refused.malformed);
  EXPECT_EQ(refused.error, "调用请求的参数嵌套层数过多，最多 32 层");
  EXPECT_TRUE(app_->callMessage(message(nested(70000))).malformed);
}

TEST_F(Limits, TextsAreCappedAt64KiBNamingTheArgument) {
  std::string longest(app::kMaxTextBytes, 'a');
  EXPECT_TRUE(call("ListDict", nlohmann::json::array({longest}).dump()).ok);
  EXPECT_EQ(err("ListDict", {longest + "a"}),
            "操作 ListDict 的参数 dtype 过长，一段文本最多 64 KB");
  EXPECT_EQ(err("ListUsers", {{{"keyword", longest + "a"}}}),
            "操作 ListUsers 的参数 query.keyword 过长，一段文本最多 64 KB");
  // Bytes count, not characters: 21846 Chinese characters are 65538 bytes.
  std::string chinese;
  for (int i = 0; i < 21846; ++i) chinese += "字";
  EXPECT_EQ(err("ListDict", {chinese}), "操作 ListDict 的参数 dtype 过长，一段文本最多 64 KB");
}

TEST_F(Limits, AnUnknownNameIsEchoedCut) {
  EXPECT_EQ(err("NoSuchOp"), "未知的操作：NoSuchOp");
  EXPECT_EQ(app_->callMessage("{\"op\":\"" + std::string(100000, 'X') + "\"}").error,
            "未知的操作：" + std::string(64, 'X') + "…");
  std::string chinese;
  for (int i = 0; i < 30; ++i) chinese += "操";  // 90 bytes: cut at a character boundary
  std::string cut;
  for (int i = 0; i < 21; ++i) cut += "操";
  EXPECT_EQ(err(chinese), "未知的操作：" + cut + "…");
}

TEST_F(Limits, MessagesThatAreNoCallAreMalformed) {
  for (const char* m :
       {"", "not json", "42", "[]", "{}", "{\"op\":5}", "{\"op\":\"Bootstrap\",\"args\":{}}",
        "{\"op\":\"Bootstrap\",\"args\":\"x\"}", "{\"op\":\"Bootstrap\"", "\xff"}) {
    auto r = app_->callMessage(m);
    EXPECT_TRUE(r.malformed && !r.ok) << m;
    EXPECT_EQ(r.error, "无效的调用请求：应为 {\"op\": 名称, \"args\": [...]}") << m;
  }
  for (const char* m : {"{\"op\":\"Bootstrap\"}", "{\"op\":\"Bootstrap\",\"args\":null}",
                        "{\"op\":\"ListDict\",\"args\":[\"报修类型\"],\"extra\":1}"}) {
    auto r = app_->callMessage(m);
    EXPECT_TRUE(r.ok && !r.malformed) << m << ": " << r.error;
  }
  auto unknown = app_->callMessage("{\"op\":\"Nope\",\"args\":[]}");
  EXPECT_FALSE(unknown.malformed);  // a call, just not one we have
}

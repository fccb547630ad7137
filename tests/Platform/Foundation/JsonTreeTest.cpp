/*
 * Holds the tree parser to Qt's own JSON reader, which serves as the reference. Most tests pass a
 * text to expectSameAsQt, which parses it with both readers and compares the results as described
 * text. The rule being kept is one-sided: the tree may decline a text that Qt reads, but whatever
 * it does read must match Qt. The remaining tests walk the nodes directly and run the fuzz entry
 * point on a few fixed seeds.
 */
#include "Platform/Foundation/JsonModelsCheck.h"
#include "Platform/Foundation/JsonNode.h"
#include "Platform/Foundation/JsonTree.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace {

using fnd::JsonModelsCheck;
using fnd::JsonTree;

// Gives nullopt on a parse error, so a refused text cannot be mistaken for an empty object. After
// a successful parse the document is either an array or an object, which is why the second branch
// needs no check.
std::optional<QJsonValue> qtRead(const QByteArray& text) {
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(text, &error);
  if (error.error != QJsonParseError::NoError) {
    return std::nullopt;
  }
  return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

// Whatever the tree reads, Qt reads to the same value (integers and doubles apart, nulls, texts by code unit).
void expectSameAsQt(const QByteArray& text, std::optional<bool> treeReads) {
  const auto tree = JsonTree::parse(text);
  // Tests whether an expectation was passed at all, not whether it is true; the expected answer
  // itself is *treeReads. Passing false therefore still checks that the tree refuses the text.
  if (treeReads) {
    EXPECT_EQ(tree.has_value(), *treeReads) << text.toStdString();
  }
  // A refusal ends the comparison, because Qt may well read a text the tree declines, such as
  // "[1.]".
  if (!tree) {
    return;
  }
  const auto qt = qtRead(text);
  // The assertion returns from this helper alone, which keeps *qt from being read when empty; the
  // calling test carries on with its next text.
  ASSERT_TRUE(qt.has_value()) << "the tree read what Qt refuses: " << text.toStdString();
  EXPECT_EQ(JsonModelsCheck::describe(tree->root().toValue()).toStdString(),
            JsonModelsCheck::describe(*qt).toStdString())
      << text.toStdString();
}

TEST(JsonTree, ReadsPlainJsonExactlyAsQt) {
  // Several numbers sit on either side of the integer limits: 9223372036854775807 still fits
  // qint64, while 9223372036854775808 does not and has to become the same double that Qt makes of
  // it.
  const char* cases[] = {
      R"([])",
      R"({})",
      " \t\r\n[ 1 , -2 ,0, 123456789012345678 ] \n",
      R"({"id":9007199254740993,"max":9223372036854775807,"min":-9223372036854775808,"over":9223372036854775808})",
      R"([1.0, 1.5, -0, -0.0, 0.0, 1e3, 1E-2, 2.5e+10, 12345678901234567890, 1e308, 5e-324, 0.1])",
      R"([-9223372036854775809, 99999999999999999999999, 1234567890123456789])",
      R"({"a":null,"b":true,"c":false,"d":"","e":[],"f":{},"g":[null,[{}]]})",
      R"(["plain", "杭州市西湖区", "😀", "é", "ß\u00e9", "tab\tnew\nline\\ \" \/ \b \f \r"])",
      R"(["\ud83d\ude00", "\u4e2d\u6587", "\uD83D\uDE00x\u00E9\u0041\uDBFF\uDFFD\uFFFD", "a\u0001b"])",
      R"({"k":"\"\\\/\b\f\n\r\t中\u6587\\u0041"})",
      R"({"key with space":1, "中文":2, "":3})",
      R"([{"id":1,"resource":{"images":[{"id":2},{"id":3}]}}])",
  };
  for (const char* text : cases) {
    expectSameAsQt(QByteArray(text), true);
  }
  // Escapes are Qt's to read, so for these the tree reads exactly when Qt does.
  for (const char* text : {R"(["\uD83D"])", R"(["\uDE00\uD83D"])", R"(["\u0000"])", R"(["\uFFFF"])",
                           R"(["\ud83d\u0041"])", R"(["\x"])", R"(["\u12"])", R"(["\u12G4"])", R"(["\uD83D\uD83D"])",
                           R"(["\uDBFF\uDFFF"])", R"(["\uFDD0"])", R"(["\u"])", R"(["a\\"])"}) {
    // Qt is asked at run time instead of having its answers written down, so the expectation
    // follows the Qt library the test is linked with.
    const bool qtReads = qtRead(QByteArray(text)).has_value();
    expectSameAsQt(QByteArray(text), qtReads);
  }
}

TEST(JsonTree, LeavesEverythingItIsNotSureOfToQt) {
  // Kept as QByteArray because one entry contains a zero byte, where a plain C string would end
  // early. False is expected of the tree alone; Qt may accept or refuse each of these.
  const QByteArray cases[] = {
      "",
      "   ",
      "1",
      "\"text\"",
      "null",
      "\xEF\xBB\xBF[1]",       // byte order mark
      "[1] x",                 // text after the value
      QByteArray("[1]\0", 4),  // a zero byte after it
      "[1,]",                  // trailing comma
      "[01]",                  // leading zero
      "[1.]",                  // Qt reads these looser forms; they stay Qt's
      "[.5]",
      "[+1]",
      "[1e400]",  // out of range
      "[-]",
      "[NaN]",
      "[tru]",
      "{\"a\":1,\"a\":2}",  // repeated key
      "{\"a\":1,\"b\":{\"c\":1,\"c\":1}}",
      "{\"\\u0061\":1}",  // key with an escape
      "[\"a\tb\"]",       // raw control characters
      "[\"a\nb\"]",
      "[\"\xC3\"]",      // cut sequence
      "[\"\xC0\xAF\"]",  // overlong
      "[\"\xE0\x80\xAF\"]",
      "[\"\xED\xA0\x80\"]",      // surrogate as UTF-8
      "[\"\xF4\x90\x80\x80\"]",  // above U+10FFFF
      "[\"\xFF\"]",
      "[\"\x80\"]",
      "[\"\xEF\xBF\xBF\"]",  // noncharacters
      "[\"\xEF\xB7\x90\"]",
      "[\"\xF0\x9F\xBF\xBE\"]",
      "[\"abc",  // cut
      "{\"a\"}",
      "{\"a\" 1}",
      "{1:1}",
      "[1 2]",
  };
  for (const QByteArray& text : cases) {
    expectSameAsQt(text, false);
  }
}

TEST(JsonTree, NestingIsBounded) {
  // Depth 2 gives "[[]]".
  const auto nested = [](int depth) { return QByteArray(depth, '[') + QByteArray(depth, ']'); };
  // The limit is inclusive: kMaxDepth levels are read and one more is refused. The 100000-level
  // texts check that far deeper input, closed or not, is declined as well.
  expectSameAsQt(nested(JsonTree::kMaxDepth), true);
  expectSameAsQt(nested(JsonTree::kMaxDepth + 1), false);
  expectSameAsQt(nested(100000), false);
  expectSameAsQt(QByteArray(100000, '['), false);
  QByteArray objects;
  for (int i = 0; i < JsonTree::kMaxDepth; ++i) {
    objects += "{\"a\":";
  }
  // The innermost value is a plain number, so the text nests exactly kMaxDepth objects and shows
  // that objects get the same allowance as arrays.
  objects += "1" + QByteArray(JsonTree::kMaxDepth, '}');
  expectSameAsQt(objects, true);
}

TEST(JsonTree, EveryCutOfAValidTextIsRefusedOrReadAsQtReadsIt) {
  const QByteArray text =
      R"({"id":1234567890123,"s":"中文\u00e9\n","a":[1,2.5,-0,true,false,null,{"k":[]}],"e":1e5,"o":{"x":{}}})";
  for (qsizetype n = 0; n <= text.size(); ++n) {
    const QByteArray cut = text.left(n);
    expectSameAsQt(cut, n == text.size());
  }
}

TEST(JsonTree, NodesAnswerLikeQtValues) {
  const QByteArray text = R"({"id":7,"list":[{"x":1},2,{"x":3}],"o":{"a":"b"},"n":null,"many":[1,2,3]})";
  const auto tree = JsonTree::parse(text);
  ASSERT_TRUE(tree);
  const fnd::JsonNode root = tree->root();
  EXPECT_TRUE(root.isObject());
  // Counts direct members only: id, list, o, n and many. What lies inside list or o does not add
  // to it.
  EXPECT_EQ(root.count(), 5u);
  EXPECT_EQ(root.member(QLatin1StringView("id")).toValue(), QJsonValue(7));
  EXPECT_TRUE(root.member(QLatin1StringView("n")).isNull());
  // A missing key gives undefined, which differs from the stored null of "n". "i" is merely a
  // prefix of "id", so a lookup that compared too few characters would wrongly find 7.
  EXPECT_TRUE(root.member(QLatin1StringView("missing")).isUndefined());
  EXPECT_TRUE(root.member(QLatin1StringView("i")).isUndefined());
  // Asking a number for a member also yields undefined, so lookups can be chained without checking
  // each step.
  EXPECT_TRUE(root.member(QLatin1StringView("id")).member(QLatin1StringView("x")).isUndefined());
  EXPECT_EQ(root.member(QLatin1StringView("o")).member(QLatin1StringView("a")).toValue(), QJsonValue("b"));
  // Members after a nested container are found: the walk skips whole subtrees.
  EXPECT_EQ(root.member(QLatin1StringView("many")).count(), 3u);
  std::vector<QJsonValue> elements;
  // Elements arrive in document order, and the plain 2 is visited like the objects around it;
  // having no members, it contributes an undefined entry.
  root.member(QLatin1StringView("list")).forEachElement([&](const fnd::JsonNode& e) {
    elements.push_back(e.member(QLatin1StringView("x")).toValue());
  });
  ASSERT_EQ(elements.size(), 3u);
  EXPECT_EQ(elements[0], QJsonValue(1));
  EXPECT_TRUE(elements[1].isUndefined());
  EXPECT_EQ(elements[2], QJsonValue(3));
  EXPECT_TRUE(fnd::JsonNode().toValue().isUndefined());
}

TEST(JsonTree, FuzzEntryAcceptsItsOwnSeeds) {
  // The tree reads the first seed and refuses the other three, yet all must return true: for the
  // fuzz check, declining a text is not a failure.
  for (const char* text : {R"([1,"a",{"b":[]}])", "[\"\xEF\xBF\xBF\"]", "{\"a\":1,\"a\":2}", "[1e400]"}) {
    const QByteArray bytes(text);
    EXPECT_TRUE(JsonModelsCheck::fuzzOne(reinterpret_cast<const std::uint8_t*>(bytes.data()), size_t(bytes.size())));
  }
}

}  // namespace

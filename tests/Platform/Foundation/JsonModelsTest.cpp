// The kernel's two ways in (a QJsonValue, a node of a JsonTree) give the same model for every kind of field.
#include "Platform/Foundation/JsonModels.h"
#include "Platform/Foundation/JsonModelsCheck.h"
#include "Platform/Foundation/ModelObject.h"

#include <gtest/gtest.h>

#include <QLoggingCategory>

#include <initializer_list>
#include <string>

namespace {

using fnd::JsonModelsCheck;

// Reads only through its value: node reads go through the value too.
class Part : public fnd::ModelObject {
 public:
// A row gives the kind, C++ type, getter, setter and JSON key. The list is expanded in the class
// by FND_MODEL and again by FND_DEFINE_MODEL below, so a field is written down once.
#define Part_FIELDS(F) F(JSON, QJsonValue, name, setName, "name")
  FND_MODEL(Part, Part_FIELDS)
  Part() = default;
  // toObject() turns a value that is no object into an empty one, so a Part made from 2 or null
  // simply finds no members to read.
  explicit Part(const QJsonValue& d) { readDeclaredFields(staticClassInfo(), d.toObject()); }
};

class Piece : public fnd::ModelObject {
 public:
#define Piece_FIELDS(F) F(JSON, QJsonValue, size, setSize, "size")
  FND_MODEL(Piece, Piece_FIELDS)
  Piece() = default;
  explicit Piece(const QJsonValue& d) { readDeclaredFields(staticClassInfo(), d.toObject()); }
  // With this constructor a Piece can be read straight from a node; Part has none, so the two
  // classes cover both cases.
  explicit Piece(const fnd::JsonNode& d) { readDeclaredFields(staticClassInfo(), d); }
};

class Root : public fnd::ModelObject {
 public:
// id and same share the key "id" on purpose; the last test relies on it.
#define Root_FIELDS(F)                     \
  F(JSON, QJsonValue, id, setId, "id")     \
  F(JSON, QJsonValue, same, setSame, "id") \
  F(BOOL, bool, flag, setFlag, "")         \
  F(JSON, QJsonValue, unread, setUnread, "")
  FND_MODEL(Root, Root_FIELDS)
  Root() = default;
};

class Whole final : public Root {
 public:
// OBJECT and LIST both appear once with Part and once with Piece, to cover nested models with and
// without a node constructor.
#define Whole_FIELDS(F)                             \
  F(JSON, QJsonValue, desc, setDesc, "description") \
  F(OBJECT, Part, part, setPart, "part")            \
  F(OBJECT, Piece, piece, setPiece, "piece")        \
  F(LIST, Part, parts, setParts, "parts")           \
  F(LIST, Piece, pieces, setPieces, "pieces")       \
  F(INT, int, count, setCount, "")
  FND_MODEL(Whole, Whole_FIELDS)
  Whole() = default;
  explicit Whole(const QJsonValue& d) {
    if (d.isObject()) {
      // Root's class info is passed along so that the inherited fields, such as id, are filled as
      // well.
      readFields(staticClassInfo(), Root::staticClassInfo(), d.toObject());
    }
  }
  explicit Whole(const fnd::JsonNode& d) { readFields(staticClassInfo(), Root::staticClassInfo(), d); }
};

FND_DEFINE_MODEL(Part, fnd::ModelObject, Part_FIELDS)
FND_DEFINE_MODEL(Piece, fnd::ModelObject, Piece_FIELDS)
FND_DEFINE_MODEL(Root, fnd::ModelObject, Root_FIELDS)
FND_DEFINE_MODEL(Whole, Root, Whole_FIELDS)

template <typename T>
std::vector<std::string> throughQt(const QByteArray& text) {
  // The reference road: parse to Qt values, then build a T from each element. Text that is refused
  // gives an empty list, the same as an empty array.
  std::vector<std::string> out;
  if (const auto array = fnd::Json::parseArray(text)) {
    for (qsizetype i = 0; i < array->size(); ++i) {
      out.push_back(JsonModelsCheck::describe(T(array->at(i))).toStdString());
    }
  }
  return out;
}

template <typename T>
std::vector<std::string> throughText(const QByteArray& text) {
  // The road under test, from text to models without building Qt values here. The descriptions
  // keep the array's order, so the two lists can be compared directly.
  std::vector<std::string> out;
  if (const auto models = fnd::JsonModels::arrayOf<T>(text)) {
    for (const auto& m : *models) {
      out.push_back(JsonModelsCheck::describe(*m).toStdString());
    }
  }
  return out;
}

TEST(JsonModels, EveryFieldKindReadsTheSameFromNodesAsFromValues) {
  // Mutes the category's warnings while deliberately odd input is read; the empty rules at the end
  // lift the filter again.
  QLoggingCategory::setFilterRules(QStringLiteral("korrin.json.warning=false"));
  // Includes the largest signed 64-bit integer, which a double cannot hold exactly, a number
  // beyond a double's range, a repeated key, elements of the wrong type, and text that is no
  // array.
  const char* cases[] = {
      R"([{"id":9223372036854775807,"description":"d","part":{"name":"p"},"piece":{"size":2.5},
          "parts":[{"name":1},2,null,{"name":{"deep":[1,"x"]}}],"pieces":[{"size":-1},[],{"size":"s"}],
          "unread":1,"flag":true,"count":3,"same":4}])",
      R"([{"part":null,"piece":7,"parts":{"name":1},"pieces":null,"description":null}])",
      R"([{"part":[],"piece":{"size":null},"parts":[],"pieces":[{}]}])",
      R"([{"id":"1","description":{"a":1}}, 5, "x", null, [], {}])",
      R"([{"id":1,"id":2}])",
      R"([{"piece":{"size":1e400}}])",
      R"({"id":1})",
      R"(not json)",
  };
  for (const char* text : cases) {
    const QByteArray bytes(text);
    // The two roads are compared with each other, so this proves agreement, not particular values;
    // the next test pins some.
    EXPECT_EQ(throughText<Whole>(bytes), throughQt<Whole>(bytes)) << text;
    EXPECT_EQ(throughText<Part>(bytes), throughQt<Part>(bytes)) << text;
  }
  QLoggingCategory::setFilterRules(QString());
}

// Two fields of one key both take the member, on both roads, and the members after it are still read.
TEST(JsonModels, AKeyFeedsEveryFieldDeclaredWithIt) {
  const QByteArray text(R"([{"id":5,"description":"d"}])");
  const auto models = fnd::JsonModels::arrayOf<Whole>(text);
  ASSERT_TRUE(models && models->size() == 1);
  const Whole fromValue(fnd::Json::parseArray(text)->at(0));
  // The model from each road goes through the same checks.
  for (const Whole* w : std::initializer_list<const Whole*>{(*models)[0].get(), &fromValue}) {
    EXPECT_EQ(w->id(), QJsonValue(5));
    EXPECT_EQ(w->same(), QJsonValue(5));
    EXPECT_EQ(w->desc(), QJsonValue("d"));
  }
  // Keys inherited from Root count too, and there "id" occurs twice; Piece declares a single key.
  EXPECT_FALSE(Whole::staticClassInfo().hasDistinctJsonKeys());
  EXPECT_TRUE(Piece::staticClassInfo().hasDistinctJsonKeys());
}

}  // namespace

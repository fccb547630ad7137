// The model layer's text road (a JSON tree read once) against Qt's road (QJsonDocument, then the value
// constructors): same acceptance, same errors, same models field by field.
#include "Classes/DB/rows/KRDraft.h"
#include "Classes/DB/rows/KRNote.h"
#include "Classes/Model/KRRestAudio.h"
#include "Classes/Model/KRRestChatMessage.h"
#include "Classes/Model/KRRestImage.h"
#include "Classes/Model/KRRestNote.h"
#include "Classes/Model/KRRestText.h"
#include "Classes/Model/KRRestUser.h"
#include "Classes/Model/KRRestVideo.h"
#include "Classes/Model/KRRestWeather.h"
#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/JsonModels.h"
#include "Platform/Foundation/JsonModelsCheck.h"
#include "Platform/Foundation/JsonTree.h"
#include "Platform/Foundation/KeyedArchiver.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>

namespace {

using fnd::JsonModelsCheck;

// One road's result for one text, flattened to strings and bytes so that two roads can be compared
// without comparing model objects. The three lists run in parallel: index i in each belongs to
// element i of the JSON array. The error text is filled on success too, so both roads must also
// agree when nothing went wrong.
struct Outcome {
  bool read = false;
  QString error;
  std::vector<QString> models;
  std::vector<QString> stored;       // what the store would keep of each
  std::vector<QByteArray> archives;  // and what an archive of each holds
};

// Parses to a QJsonArray first and then builds one T per element from its QJsonValue. Elements
// that are not objects are not skipped: [{"id":1},7,null] gives three models, and the other road
// has to match that count.
template <typename T>
Outcome throughQt(const QByteArray& text) {
  Outcome out;
  fnd::Error error;
  const auto array = fnd::Json::parseArray(text, &error);
  out.read = array.has_value();
  out.error = error.localizedDescription();
  if (array) {
    // Nothing is pushed when the parse fails, so a refused text leaves the three lists empty and
    // only read and error carry information.
    for (qsizetype i = 0; i < array->size(); ++i) {
      const auto model = std::make_shared<T>(array->at(i));
      out.models.push_back(JsonModelsCheck::describe(*model));
      out.stored.push_back(JsonModelsCheck::describe(model->toJSONObject()));
      out.archives.push_back(fnd::KeyedArchiver::archivedDataWithRootObject(*model));
    }
  }
  return out;
}

// Same steps as throughQt, except that parsing and building happen in one arrayOf call. The three
// push_back lines must stay the same in both functions, otherwise a difference in the test code
// would look like a difference between the roads.
template <typename T>
Outcome throughText(const QByteArray& text) {
  Outcome out;
  fnd::Error error;
  const auto models = fnd::JsonModels::arrayOf<T>(text, &error);
  out.read = models.has_value();
  out.error = error.localizedDescription();
  if (models) {
    for (const auto& model : *models) {
      out.models.push_back(JsonModelsCheck::describe(*model));
      out.stored.push_back(JsonModelsCheck::describe(model->toJSONObject()));
      out.archives.push_back(fnd::KeyedArchiver::archivedDataWithRootObject(*model));
    }
  }
  return out;
}

// Runs one text down both roads, with Qt's result as the expected side. The text is streamed into
// each message because the callers loop over many inputs and a bare mismatch would not tell which
// one failed.
template <typename T>
void expectSameRoads(const QByteArray& text) {
  const Outcome qt = throughQt<T>(text);
  const Outcome tree = throughText<T>(text);
  EXPECT_EQ(tree.read, qt.read) << text.toStdString();
  EXPECT_EQ(tree.error.toStdString(), qt.error.toStdString()) << text.toStdString();
  // This one is an ASSERT because the loop below indexes the tree lists by Qt's count. It returns
  // from this helper only, so the calling test still goes on to its next text.
  ASSERT_EQ(tree.models.size(), qt.models.size()) << text.toStdString();
  for (std::size_t i = 0; i < qt.models.size(); ++i) {
    EXPECT_EQ(tree.models[i].toStdString(), qt.models[i].toStdString()) << text.toStdString();
    EXPECT_EQ(tree.stored[i].toStdString(), qt.stored[i].toStdString()) << text.toStdString();
    // Archives are compared byte for byte, which also catches a difference in stored kind or order
    // that the described text might not show.
    EXPECT_EQ(tree.archives[i], qt.archives[i]) << text.toStdString();
  }
}

// Much of the input here is malformed on purpose, so the warnings of the korrin.json category are
// switched off. Logging rules belong to the whole process, hence the reset after each test:
// without it, later tests in the same binary would run silenced too.
class NotesFromText : public ::testing::Test {
 protected:
  void SetUp() override { QLoggingCategory::setFilterRules(QStringLiteral("korrin.json.warning=false")); }
  void TearDown() override { QLoggingCategory::setFilterRules(QString()); }
};

// Notes of every resource type, and what the service sends wrong: wrong kinds, nulls, missing members,
// numbers at the edges, texts with escapes, repeated keys (left to Qt), non-objects where objects belong.
const char* const kNotes[] = {
    R"({"id":1000000000001,"comments_count":3,"event_happen_datetime":1420070400,"last_update_timestamp":1420070400000,
        "type":20,"resource_type":1,"status":1,"owner_user_id":4000,"emotion":2,
        "extra":{"location":"30.274085:120.155070","location_name":"杭州市西湖区"},"resource":{"content":"今天 😀","id":9}})",
    R"({"id":9007199254740993,"resource_type":2,"resource":{"id":9223372036854775807,"host":"h","path":"p.jpg",
        "description":"海边","width":1080,"height":1440.5,"assetPath":null,"localPath":"x"}})",
    R"({"resource_type":5,"resource":{"description":"一组","images":[{"id":1,"host":"h","path":"a"},7,null,
        {"id":2,"description":"own"},[],{"width":1.0}]}})",
    R"({"resource_type":5,"resource":{"images":[{"id":1,"description":"kept"}]}})",
    R"({"resource_type":5,"resource":{"description":null,"images":{"id":1}}})",
    R"({"resource_type":3,"resource":{"id":6,"host":"h","path":"a.amr","length":12}})",
    R"({"resource_type":4,"resource":{"id":7,"host":"h","path":"v.mp4","width":100,"height":200,"length":9}})",
    R"({"resource_type":6,"resource":{"messages":[{"msgid":"17_0","timestamp":1700000000000,"from":"4000","to":"4001",
        "body":{"type":1,"msg":"晚上吃什么？"}},{"msgid":2,"body":null},{"body":[1]},"x",{"body":{"type":7,
        "dating_theme":"t","dating_status":2,"lat":30.5,"lng":-120.25}}]}})",
    R"({"resource_type":6,"resource":{"messages":"[]"}})",
    R"({"resource_type":"2","resource":{"host":"h"}})",
    R"({"resource_type":2.0,"resource":{"host":"h"}})",
    R"({"resource_type":null,"resource":{"content":"c"}})",
    R"({"resource_type":9,"resource":{"content":"c"}})",
    R"({"resource_type":1,"resource":null,"code":"q","status":1})",
    R"({"resource_type":1,"resource":[{"content":"c"}]})",
    R"({"resource_type":1,"resource":"text"})",
    R"({"resource_type":1})",
    R"({"emotion":"3"})",
    R"({"emotion":" -2x"})",
    R"({"emotion":null,"extra":{"emotion":2}})",
    R"({"extra":{"emotion":"4","location":5,"location_name":null}})",
    R"({"extra":"x","emotion":[1]})",
    R"({"emotion":1.5,"code":{"a":[1,{"b":null}]}})",
    R"({"id":-9223372036854775808,"status":-0,"type":1e2,"owner_user_id":123456789012345678901234567890})",
    R"({"id":"12345678901234567890","comments_count":true,"event_happen_datetime":-1.5e-7})",
    R"({"resource_type":1,"resource":{"content":"a\"b\\c\/d\n\u4e2d\ud83d\ude00"}})",
    R"({"id":1,"id":2,"resource_type":1,"resource":{"content":"a","content":"b"}})",
    R"({"resource_type":1,"resource":{"content":"\uD83D"}})",
    R"({"":1,"ID":2,"Id":3,"i":4,"idx":5})",
    R"({})",
    R"(null)",
    R"(7)",
    R"("note")",
    R"([])",
    R"([{"id":1}])",
};

// Each note first goes alone, wrapped as a one-element array, so a failure names the note at
// fault. The joined text then checks that neighbours do not disturb each other.
TEST_F(NotesFromText, EachNoteAloneAndAllTogether) {
  QByteArray all = "[";
  for (const char* note : kNotes) {
    expectSameRoads<KRRestNote>(QByteArray("[") + note + "]");
    all += QByteArray(note) + ",";
  }
  // The loop leaves a comma after the last note, and that comma is overwritten with the closing
  // bracket: "[a,b," becomes "[a,b]". This relies on kNotes having at least one entry; with none,
  // the opening bracket would be the character replaced.
  all.back() = ']';
  expectSameRoads<KRRestNote>(all);
  // JSON allows whitespace around the outermost value, so the padded text must give the same notes
  // as the bare one.
  expectSameRoads<KRRestNote>(" \n" + all + "\r\n\t");
}

// No error text is written down here: the expected one is whatever throughQt reports. The cases
// cover unfinished input, an object at the top, a trailing comma, a leading zero, a broken UTF-8
// sequence, a number too large for a double, text after the end, and 5000 open brackets.
TEST_F(NotesFromText, TextsQtRefusesGiveTheSameError) {
  const QByteArray cases[] = {
      "",           "[",       "[{]",           "{\"id\":1}",          "[1,]", "[{\"id\":01}]",
      "[\"\xC3\"]", "[1e400]", "[{\"a\":1}] x", QByteArray(5000, '['),
  };
  for (const QByteArray& text : cases) {
    expectSameRoads<KRRestNote>(text);
    // expectSameRoads would also pass if both roads accepted the text, so the refusal itself is
    // checked separately, through the call on the model class.
    EXPECT_FALSE(KRRestNote::notesWithJSONText(text).has_value()) << text.toStdString();
  }
}

// Forms only Qt's looser reader takes: the text road hands them to Qt and gets Qt's notes.
TEST_F(NotesFromText, FormsOnlyQtReadsGiveQtsNotes) {
  const QByteArray cases[] = {
      "[{\"code\":\"a\x01\tb\"}]",     "[{\"id\":1.}]", "[{\"id\":1,\"id\":2.5}]", "[{\"i\\u0064\":3}]",
      "[{\"code\":\"\xEF\xBF\xBF\"}]",
  };
  // This proves that the tree parser really declines the text. If it began to accept one of these
  // forms, the comparison below could still pass, but it would no longer exercise the handover to
  // Qt.
  for (const QByteArray& text : cases) {
    EXPECT_FALSE(fnd::JsonTree::parse(text).has_value()) << text.toStdString();
    expectSameRoads<KRRestNote>(text);
    const auto notes = KRRestNote::notesWithJSONText(text);
    EXPECT_TRUE(notes.has_value() && notes->size() == 1) << text.toStdString();
  }
}

// The cuts run from the empty text to the full one, so the input ends once at each byte: inside a
// key, a number, a literal or between brackets. Only the last step, n equal to the size, gives a
// complete array; the shorter ones compare errors.
TEST_F(NotesFromText, EveryCutOfAValidTextGivesTheSameNotes) {
  const QByteArray text =
      R"([{"id":1,"resource_type":5,"extra":{"location":"a"},"resource":{"description":"d","images":[{"id":2,"width":1.5}]}}])";
  for (qsizetype n = 0; n <= text.size(); ++n) {
    expectSameRoads<KRRestNote>(text.left(n));
  }
}

// The brackets sit inside an array and an object, so 60 of them reach depth 62 under "code" and 63
// under "content", which has the resource object around it as well. The second text reaches 72.
// The test does not say which depths are accepted, only that both roads decide alike.
TEST_F(NotesFromText, DeepNestingInsideAFieldValue) {
  const QByteArray deep = QByteArray(60, '[') + QByteArray(60, ']');
  expectSameRoads<KRRestNote>("[{\"code\":" + deep + ",\"resource_type\":1,\"resource\":{\"content\":" + deep + "}}]");
  const QByteArray deeper = QByteArray(70, '[') + QByteArray(70, ']');
  expectSameRoads<KRRestNote>("[{\"code\":" + deeper + "}]");
}

// Classes without a node constructor of their own go through their value constructor, with the same result.
TEST_F(NotesFromText, OtherModelsThroughTheSameKernel) {
  // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold, so an id that
  // passed through a double on one road only would show up here. The null id and the bare 3 check
  // wrong kinds inside and in place of an object.
  expectSameRoads<KRRestUser>(R"([{"id":9007199254740993,"nickname":"小明","gender":1,"avatar":{"host":"h","path":"p"}},
                                  {"id":null},3])");
  expectSameRoads<KRRestWeather>(R"([{"alert":[{"title":"t"},1],"aqi":{"aqi":50}}, {}])");
}

// What a row's resources were read as before the text road: Qt's reader, then the value constructors.
std::optional<std::vector<QString>> resourcesThroughQt(qint64 type, const QJsonValue& text, bool chatRecords) {
  // Anything but a string counts as no resources. A string that is not JSON, or that holds an
  // object, also ends as an empty array, because array() on such a document returns one.
  const QJsonArray array = text.isString() ? QJsonDocument::fromJson(text.toString().toUtf8()).array() : QJsonArray();
  // With an empty array the single-resource types still build one model, from Undefined. So "not
  // json" with type 2 expects one blank image, not an empty list.
  const QJsonValue first = array.isEmpty() ? QJsonValue(QJsonValue::Undefined) : array.first();
  std::vector<QString> out;
  switch (type) {
    case 1:
      return std::vector<QString>{JsonModelsCheck::describe(KRRestText(first))};
    case 2:
      return std::vector<QString>{JsonModelsCheck::describe(KRRestImage(first))};
    case 3:
      return std::vector<QString>{JsonModelsCheck::describe(KRRestAudio(first))};
    case 4:
      return std::vector<QString>{JsonModelsCheck::describe(KRRestVideo(first))};
    case 5:
      for (qsizetype i = 0; i < array.size(); ++i) {
        out.push_back(JsonModelsCheck::describe(KRRestImage(array.at(i))));
      }
      return out;
    case 6:
      // Drafts pass false here and rows pass true. nullopt means that no note can be made from
      // this type, which differs from an empty list, meaning a note without resources.
      if (!chatRecords) {
        return std::nullopt;
      }
      for (qsizetype i = 0; i < array.size(); ++i) {
        out.push_back(JsonModelsCheck::describe(KRRestChatMessage(array.at(i))));
      }
      return out;
    default:
      return std::nullopt;
  }
}

std::vector<QString> described(const std::vector<std::shared_ptr<KRRestResource>>& list) {
  std::vector<QString> out;
  for (const auto& r : list) {
    out.push_back(JsonModelsCheck::describe(*r));
  }
  return out;
}

// Note and draft rows keep their resources as JSON text; reading them takes the same road as the service's notes.
TEST_F(NotesFromText, RowResourcesReadAsBefore) {
  const QJsonValue texts[] = {
      QStringLiteral(R"([{"content":"中文","id":3}])"),
      QStringLiteral(R"([{"id":1,"host":"h","path":"a","width":1.5,"height":2},{"id":2},7,null])"),
      QStringLiteral(R"([{"msgid":"m","timestamp":1700000000000,"body":{"type":1,"msg":"x"}},{"body":null},"s"])"),
      QStringLiteral(R"([{"length":9223372036854775807,"description":"a\u00e9"}])"),
      QStringLiteral(R"({"content":"an object, not an array"})"),
      QStringLiteral(R"([{"id":1,"id":2}])"),
      QStringLiteral(R"([])"),
      QStringLiteral("not json"),
      QStringLiteral(""),
      QJsonValue(5),
      QJsonValue(QJsonValue::Undefined),
  };
  const QJsonValue types[] = {1, 2, 3, 4, 5, 6, 9, QStringLiteral("5"), QJsonValue(QJsonValue::Null)};
  // Each text is tried with each type, 11 by 9 or 99 pairs, so most pairs are deliberate
  // mismatches, such as chat messages read as an image.
  for (const QJsonValue& text : texts) {
    for (const QJsonValue& type : types) {
      const std::string label =
          JsonModelsCheck::describe(text).toStdString() + " type " + JsonModelsCheck::describe(type).toStdString();
      KRNote row;
      row.setId(1);
      row.setResource_type(type);
      row.setResource(text);
      const KRRestNote note(row);
      // A row with a null type is expected to read as type 1, text. The draft check below has no
      // such default and passes the converted value on as it is.
      const qint64 rowType = type.isNull() ? 1 : fnd::integerValueOf(type);
      // A note built from a row exists even for an unknown type such as 9; it just has no
      // resources. That is why nullopt is turned into an empty list here.
      EXPECT_EQ(described(note.resource()), resourcesThroughQt(rowType, text, true).value_or(std::vector<QString>()))
          << label;

      KRDraft draft;
      draft.setResource_type(type);
      draft.setResource(text);
      const auto fromDraft = KRRestNote::initWithDraft(draft);
      const auto expected = resourcesThroughQt(fnd::integerValueOf(type), text, false);
      // For a draft the unknown type shows as a null note instead. Once this assertion holds, a
      // non-null note guarantees that expected has a value, so dereferencing it below is sound.
      ASSERT_EQ(fromDraft != nullptr, expected.has_value()) << label;
      if (fromDraft) {
        EXPECT_EQ(described(fromDraft->resource()), *expected) << label;
      }
    }
  }
}

}  // namespace

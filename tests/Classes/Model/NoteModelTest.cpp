#include "Classes/DB/rows/KRDraft.h"
#include "Classes/DB/rows/KRNote.h"
#include "Classes/Model/KRRestAudio.h"
#include "Classes/Model/KRRestChatMessage.h"
#include "Classes/Model/KRRestFeed.h"
#include "Classes/Model/KRRestImage.h"
#include "Classes/Model/KRRestNote.h"
#include "Classes/Model/KRRestText.h"
#include "Classes/Model/KRRestUser.h"
#include "Classes/Model/KRRestVideo.h"
#include "Classes/Model/KRUserInfo.h"
#include "ModelTestSupport.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

#include <cmath>
#include <random>

using namespace modeltest;

namespace {

TEST(KRRestNote, NewLocalNoteDefaults) {
  KRRestNote note;
  EXPECT_EQ(note.type(), QJsonValue(10));
  EXPECT_EQ(note.resource_type(), QJsonValue(1));
  EXPECT_EQ(note.status(), QJsonValue(10));
  EXPECT_EQ(note.mood(), QJsonValue(0));
  EXPECT_TRUE(note.isLocal());
  EXPECT_FALSE(note.isDraft());
  EXPECT_TRUE(note.resource().empty());
  EXPECT_TRUE(note.id().isUndefined());
}

TEST(KRRestNote, MoodFromEmotionOrExtra) {
  struct Case {
    const char* json;
    QJsonValue mood;
  };
  const Case cases[] = {
      {R"({"emotion": "3"})", 3},
      {R"({"emotion": 4})", 4},
      {R"({"extra": {"emotion": 2}})", 2},
      {R"({"emotion": null, "extra": {"emotion": 2}})", 0},
      {R"({"emotion": [1]})", 0},
      {R"({})", 0},
      {R"({"extra": "x"})", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KRRestNote(object(c.json)).mood(), c.mood) << c.json;
  }
}

TEST(KRRestNote, ServiceJsonByResourceType) {
  // Null resource: an empty text note with status 25, whatever type was sent; the code is not read.
  KRRestNote empty(object(R"({"id": 1, "resource_type": 5, "status": 1, "resource": null, "code": "q"})"));
  EXPECT_EQ(empty.status(), QJsonValue(25));
  EXPECT_EQ(empty.resource_type(), QJsonValue(1));
  ASSERT_EQ(empty.resource().size(), 1u);
  auto text = std::dynamic_pointer_cast<KRRestText>(empty.resource()[0]);
  ASSERT_TRUE(text);
  EXPECT_EQ(text->id(), QJsonValue(0));
  EXPECT_EQ(text->content(), QJsonValue(""));
  EXPECT_TRUE(empty.qrCode().isUndefined());

  KRRestNote multi(object(R"({"id": 9223372036854775806, "resource_type": 5, "code": "c",
      "extra": {"location": "1.000000:2.000000", "location_name": null},
      "resource": {"description": "abc", "images": [{"path": "a"}, {"path": "b", "description": "own"}, 7,
                                                    {"path": "c"}]}})"));
  EXPECT_EQ(multi.id().toInteger(), 9223372036854775806LL);
  ASSERT_EQ(multi.resource().size(), 3u);
  for (const auto& r : multi.resource()) {
    EXPECT_TRUE(std::dynamic_pointer_cast<KRRestImage>(r));
    EXPECT_EQ(r->desc(), QJsonValue("abc"));
  }
  EXPECT_EQ(multi.text(), QJsonValue("abc"));
  EXPECT_EQ(multi.location(), QJsonValue("1.000000:2.000000"));
  EXPECT_TRUE(multi.location_name().isNull());
  EXPECT_EQ(multi.qrCode(), QJsonValue("c"));
  EXPECT_FALSE(multi.isLocal());
  auto row = multi.toDBModel();
  const QJsonArray stored = QJsonDocument::fromJson(row->resource().toString().toUtf8()).array();
  ASSERT_EQ(stored.size(), 3);
  for (const QJsonValue& v : stored) {
    EXPECT_EQ(v.toObject().value("description"), QJsonValue("abc"));
  }

  struct Case {
    int type;
    const char* resource;
    const fnd::ClassInfo* cls;
  };
  const Case kinds[] = {
      {1, R"({"content": "hi", "id": 3})", &KRRestText::staticClassInfo()},
      {2, R"({"host": "h", "path": "p"})", &KRRestImage::staticClassInfo()},
      {3, R"({"path": "p", "length": 4})", &KRRestAudio::staticClassInfo()},
      {4, R"({"path": "p", "length": 4})", &KRRestVideo::staticClassInfo()},
      {6, R"({"messages": [{"msgid": "m"}]})", &KRRestChatMessage::staticClassInfo()},
  };
  for (const Case& c : kinds) {
    QJsonObject json{{"resource_type", c.type}, {"resource", object(c.resource)}};
    KRRestNote note(json);
    ASSERT_EQ(note.resource().size(), 1u) << c.type;
    EXPECT_EQ(&note.resource()[0]->classInfo(), c.cls) << c.type;
  }
  EXPECT_TRUE(KRRestNote(object(R"({"resource_type": 9, "resource": {"content": "x"}})")).resource().empty());
  EXPECT_TRUE(KRRestNote(object(R"({"resource_type": 1, "resource": "text"})")).resource().empty());
  EXPECT_TRUE(KRRestNote(object(R"({"resource_type": 1, "resource": [1]})")).resource().empty());
}

// The service sends a note in two forms: in lists with the place inside "extra", and in the synchronisation with
// the place at the top level. Read either way (the second through its store row) they give the same note.
TEST(KRRestNote, BothFormsOfAServiceNoteAgree) {
  struct Case {
    const char* name;
    int resourceType;
    const char* resource;
    QJsonValue emotion;
  };
  const Case cases[] = {
      {"text", 1, R"({"content": "hi", "id": 3})", 2},
      {"picture", 2, R"({"id": 4, "host": "h", "path": "p", "description": "d", "width": 640, "height": 480})", 0},
      {"voice", 3, R"({"id": 5, "host": "h", "path": "v", "description": "", "length": 12})", "3"},
      {"video", 4, R"({"host": "h", "path": "m", "width": "480", "height": "480", "length": 7})", 5},
      {"pictures", 5,
       R"({"description": "abc", "images": [{"path": "a", "width": 1, "height": 2}, {"path": "b", "description": "own"}]})",
       1},
      {"chat", 6,
       R"({"messages": [{"msgid": "m", "timestamp": 1700000000123, "from": "a", "to": "b",
                         "body": {"type": 1, "msg": "hi"}}, {"msgid": "n"}]})",
       QJsonValue::Null},
      {"resource taken away", 5, "null", 4},
      {"unknown emotion", 1, R"({"content": ""})", QJsonValue(QJsonValue::Undefined)},
  };
  const auto described = [](const KRDBModel& row) {
    QJsonObject out;
    for (const auto& [column, value] : row.attributes()) {
      out.insert(column, value);
    }
    return QString::fromUtf8(QJsonDocument(out).toJson(QJsonDocument::Compact)).toStdString();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QJsonObject common{{"id", 9},
                       {"comments_count", 2},
                       {"event_happen_datetime", 1500000000},
                       {"last_update_timestamp", 1500000001},
                       {"type", 20},
                       {"resource_type", c.resourceType},
                       {"status", 1},
                       {"owner_user_id", 1001},
                       {"resource", QJsonDocument::fromJson(c.resource).isNull() ? QJsonValue(QJsonValue::Null)
                                                                                 : QJsonValue(object(c.resource))}};
    if (!c.emotion.isUndefined()) {
      common.insert("emotion", c.emotion);
    }
    QJsonObject listForm = common;
    listForm.insert("extra", QJsonObject{{"location", "1.000000:2.000000"}, {"location_name", "home"}});
    QJsonObject syncForm = common;
    syncForm.insert("location", "1.000000:2.000000");
    syncForm.insert("location_name", "home");

    const KRRestNote fromList(listForm);
    const KRNote row(syncForm);
    const KRRestNote fromRow(row);
    EXPECT_EQ(described(*fromRow.toDBModel()), described(*fromList.toDBModel()));
    EXPECT_EQ(fromRow.resource().size(), fromList.resource().size());
    EXPECT_EQ(fromRow.text(), fromList.text());
    EXPECT_EQ(fromRow.mood(), fromList.mood());
    if (!common.value("resource").isNull()) {
      // What the synchronisation stores is what a posted note stores.
      EXPECT_EQ(described(row), described(*fromList.toDBModel()));
    } else {
      // The service took the resource away: an empty text with a null resource, which the store drops on the
      // next read.
      EXPECT_EQ(row.status(), QJsonValue(25));
      EXPECT_EQ(row.content(), QJsonValue(""));
      EXPECT_TRUE(row.resource().isNull());
    }
  }
}

TEST(KRRestNote, RowRoundTripAndNullResourceRow) {
  KRRestNote note(object(R"({"id": 5, "comments_count": 2, "event_happen_datetime": 1420070400,
      "last_update_timestamp": 9007199254740993, "type": 20, "resource_type": 3, "status": 1, "owner_user_id": 8,
      "emotion": 2, "extra": {"location": "l", "location_name": "n"},
      "resource": {"host": "h", "path": "p", "description": "voice", "length": 3}})"));
  auto row = note.toDBModel();
  EXPECT_EQ(row->content(), QJsonValue("voice"));
  KRRestNote back(*row);
  EXPECT_EQ(back.toJSONObject(), note.toJSONObject());
  EXPECT_EQ(back.last_update_timestamp().toInteger(), 9007199254740993LL);
  EXPECT_EQ(back.mood(), QJsonValue(2));
  EXPECT_EQ(back.location(), QJsonValue("l"));
  ASSERT_EQ(back.resource().size(), 1u);
  EXPECT_EQ(back.resource()[0]->toDictionary(), note.resource()[0]->toDictionary());

  // A row with a wrongly typed mood or place keeps them nil; a null type reads as a text note.
  KRNote odd;
  odd.setId(6);
  odd.setMood("2");
  odd.setLocation(3);
  odd.setResource_type(QJsonValue(QJsonValue::Null));
  odd.setResource(R"([{"content": "hi"}])");
  KRRestNote oddNote(odd);
  EXPECT_TRUE(oddNote.mood().isUndefined());
  EXPECT_TRUE(oddNote.location().isUndefined());
  EXPECT_EQ(oddNote.resource_type(), QJsonValue(1));
  EXPECT_EQ(oddNote.text(), QJsonValue("hi"));

  // A null resource reads as an empty note (the store, not the model, drops such a row).
  KRNote broken;
  broken.setId(77);
  broken.setResource_type(2);
  broken.setResource(QJsonValue(QJsonValue::Null));
  KRRestNote brokenNote(broken);
  EXPECT_EQ(brokenNote.status(), QJsonValue(25));
  EXPECT_EQ(brokenNote.resource_type(), QJsonValue(1));
}

// The note and draft rows keep a note's resources as the compact JSON text of their dictionaries, which Qt's
// writer gave before and every reader of the rows expects: every kind of value, escape and number comes out the
// same, character for character.
TEST(KRRestNote, StoredResourcesAreQtsCompactTextOfTheirDictionaries) {
  const auto qtText = [](const KRRestNote& note) {
    QJsonArray dictionaries;
    for (const auto& r : note.resource()) {
      dictionaries.append(r->toDictionary());
    }
    return QString::fromUtf8(QJsonDocument(dictionaries).toJson(QJsonDocument::Compact));
  };
  // Every UTF-16 unit once, in order (surrogates pair only where a high one meets a low one) and backwards (none
  // pair), and the controls, quotes and backslashes a note's text may hold.
  QString everyUnit;
  QString backwards;
  for (char16_t u = 1; u != 0; ++u) {
    everyUnit.append(QChar(u));
    backwards.prepend(QChar(u));
  }
  const QString controls = QStringLiteral("line\nbreak\ttab \"quoted\" back\\slash \b\f\r ") + QChar(0) + QChar(0x1f) +
                           QChar(0x7f) + QStringLiteral(" 😀 é 我们 \u2028") + QChar(0xd800) + QStringLiteral("x") +
                           QChar(0xdc00) + QChar(0xdbff);
  const QJsonObject texts[] = {
      QJsonObject{{"resource_type", 1}, {"resource", QJsonObject{{"content", everyUnit}}}},
      QJsonObject{{"resource_type", 1}, {"resource", QJsonObject{{"content", backwards}, {"id", 4}}}},
      QJsonObject{{"resource_type", 1}, {"resource", QJsonObject{{"content", controls}}}},
      QJsonObject{{"resource_type", 1}, {"resource", QJsonObject{{"content", ""}}}},
      QJsonObject{{"resource_type", 1}, {"resource", QJsonObject{}}},
  };
  std::vector<std::shared_ptr<KRRestNote>> notes;
  for (const QJsonObject& json : texts) {
    notes.push_back(std::make_shared<KRRestNote>(json));
  }
  for (const char* json : {
           // Numbers: whole ones of any size in full, others in their shortest form, with or without exponent.
           R"({"resource_type": 2, "resource": {"host": "h", "path": "a/b.jpg", "id": 9223372036854775807,
               "width": 640, "height": 480.5, "description": "d", "assetPath": "x", "other": 1}})",
           R"({"resource_type": 5, "resource": {"description": "many", "images": [
               {"path": "a", "width": 1e6, "height": 1.0}, {"path": "b", "width": -0.0, "height": 1e-7},
               {"path": "c", "width": 2.5e20, "height": 0.1}, {"path": "d", "width": 123456789012345678901234,
               "height": -9007199254740993}]}})",
           // Values of any JSON type where a resource keeps what the service sent.
           R"({"resource_type": 3, "resource": {"path": "p", "length": true, "host": null, "description": [1, "two",
               {"b": false, "a": null}], "id": {"z": [], "y": {}, "é": "x", "B": 1}}})",
           R"({"resource_type": 4, "resource": {"path": "p", "width": 3, "height": 4, "length": 12.75}})",
           R"({"resource_type": 6, "resource": {"messages": [{"msgid": "m\"1", "timestamp": 1420070400123,
               "from": "a", "to": "b", "body": {"type": 1, "msg": "hi\nthere", "width": 2.5}}, {"msgid": "m2"}]}})",
           R"({"resource_type": 1, "resource": null})",
       }) {
    notes.push_back(std::make_shared<KRRestNote>(object(json)));
  }
  std::mt19937_64 random(20261215);
  std::uniform_real_distribution<double> scale(-30, 30);
  std::vector<std::shared_ptr<KRRestResource>> pictures;
  for (int i = 0; i < 200; ++i) {
    auto picture = std::make_shared<KRRestImage>();
    picture->setWidth(std::pow(10.0, scale(random)) * (i % 2 == 0 ? 1 : -1));
    picture->setHeight(static_cast<qint64>(random() >> (i % 64)));
    pictures.push_back(picture);
  }
  notes.push_back(std::make_shared<KRRestNote>(object(R"({"resource_type": 5})")));
  notes.back()->setResource(pictures);
  // Every member each kind keeps, some set where the composer sets them rather than read from the service.
  auto text = std::make_shared<KRRestText>();
  text->setContent("c");
  text->setId(1);
  text->setHost("h");
  text->setPath("p");
  text->setDesc("d");
  text->setLocalPath("/l");
  notes.push_back(std::make_shared<KRRestNote>(object(R"({"resource_type": 1})")));
  notes.back()->setResource(
      {text, std::make_shared<KRRestVideo>(object(R"({"path": "v", "width": 3, "length": 2.5, "localPath": "/v"})")),
       std::make_shared<KRRestAudio>(object(R"({"id": "a", "length": 3, "description": null, "host": "x"})")),
       std::make_shared<KRRestImage>(object(R"({"assetPath": "asset", "localPath": "/i", "width": "7"})"))});

  for (const auto& note : notes) {
    const QString expected = qtText(*note);
    ASSERT_FALSE(note->resource().empty());
    EXPECT_EQ(note->toDBModel()->resource(), QJsonValue(expected)) << expected.left(300).toStdString();
    EXPECT_EQ(note->toDraft()->resource(), QJsonValue(expected)) << expected.left(300).toStdString();
  }

  // What a reader meets, spelled out.
  EXPECT_EQ(notes[2]->toDBModel()->resource().toString(),
            QStringLiteral("[{\"content\":\"line\\nbreak\\ttab \\\"quoted\\\" back\\\\slash \\b\\f\\r \\u0000\\u001f") +
                QChar(0x7f) + QStringLiteral(" 😀 é 我们 \u2028\\ud800x\\udc00\\udbff\"}]"));
  EXPECT_EQ(notes[5]->toDBModel()->resource().toString(),
            QStringLiteral(R"([{"assetPath":"x","description":"d","height":480.5,"host":"h","id":9223372036854775807,)"
                           R"("path":"a/b.jpg","width":640}])"));

  EXPECT_EQ(notes.back()->toDBModel()->resource().toString(),
            QStringLiteral(R"([{"content":"c","description":"d","host":"h","id":1,"localPath":"/l","path":"p"},)"
                           R"({"height":"480","length":2.5,"localPath":"/v","path":"v","width":"480"},)"
                           R"({"description":null,"host":"x","id":"a","length":3},)"
                           R"({"assetPath":"asset","localPath":"/i","width":"7"}])"));

  // A number JSON cannot hold leaves the resources nil, as before.
  KRRestNote unwritable(object(R"({"resource_type": 2, "resource": {"path": "p"}})"));
  std::static_pointer_cast<KRRestImage>(unwritable.resource()[0])->setWidth(std::nan(""));
  EXPECT_TRUE(unwritable.toDBModel()->resource().isUndefined());
}

TEST(KRRestNote, DraftKeepsMoodAndPlace) {
  ClockScope clock(1500000000.75);
  KRRestNote note;
  note.setResource_type(2);
  note.setMood(3);
  note.setLocation("30.000000:120.000000");
  note.setLocation_name("西湖");
  auto image = std::make_shared<KRRestImage>();
  image->setLocalPath("/tmp/a.jpg");
  image->setWidth(640);
  note.setResource({image});
  auto draft = note.toDraft();
  EXPECT_EQ(draft->create_timestamp(), QJsonValue(1500000000));
  EXPECT_TRUE(draft->id().isUndefined());
  draft->setId(12);
  draft->setNote_id(0);
  auto back = KRRestNote::initWithDraft(*draft);
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->isDraft());
  EXPECT_EQ(back->draft_id(), QJsonValue(12));
  EXPECT_TRUE(back->id().isUndefined());  // note id 0 is no id
  EXPECT_EQ(back->mood(), QJsonValue(3));
  EXPECT_EQ(back->location(), QJsonValue("30.000000:120.000000"));
  EXPECT_EQ(back->location_name(), QJsonValue("西湖"));
  ASSERT_EQ(back->resource().size(), 1u);
  EXPECT_EQ(back->resource()[0]->localPath(), QJsonValue("/tmp/a.jpg"));

  draft->setNote_id(44);
  EXPECT_EQ(KRRestNote::initWithDraft(*draft)->id(), QJsonValue(44));
  draft->setResource_type(6);
  EXPECT_FALSE(KRRestNote::initWithDraft(*draft));
}

TEST(KRRestNote, ApiParameters) {
  KRRestNote voice(object(R"({"type": 10, "event_happen_datetime": 1, "resource_type": 3,
                              "resource": {"host": "h", "length": 3}})"));
  EXPECT_FALSE(voice.toApiParam());
  voice.resource()[0]->setPath("p");
  auto p = voice.toApiParam();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->value("note_type"), QJsonValue(10));
  EXPECT_EQ(p->value("path"), QJsonValue("p"));
  EXPECT_EQ(p->value("length"), QJsonValue(3));
  EXPECT_FALSE(p->contains("description"));
  EXPECT_EQ(p->value("emotion"), QJsonValue(0));  // a service note always has a mood

  KRRestNote pictures(object(R"({"resource_type": 5, "emotion": 1, "resource": {"description": "d", "images": [
      {"host": "h1", "path": "p1", "width": 1, "height": 2}, {"host": "h2", "path": "p2", "width": 3, "height": 4}]}})"));
  p = pictures.toApiParam();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->value("hosts"), QJsonValue(R"(["h1","h2"])"));
  EXPECT_EQ(p->value("paths"), QJsonValue(R"(["p1","p2"])"));
  EXPECT_EQ(p->value("widths"), QJsonValue("[1,3]"));
  EXPECT_EQ(p->value("heights"), QJsonValue("[2,4]"));
  EXPECT_EQ(p->value("description"), QJsonValue("d"));
  EXPECT_EQ(p->value("emotion"), QJsonValue(1));
  pictures.resource()[1]->setPath(QJsonValue(QJsonValue::Undefined));
  EXPECT_FALSE(pictures.toApiParam());

  KRRestNote video(object(R"({"resource_type": 4, "resource": {"path": "v", "width": 640, "height": 360}})"));
  EXPECT_EQ(video.toApiParam()->value("width"), QJsonValue("480"));

  KRRestNote record(object(R"({"resource_type": 6, "resource": {"messages": [
      {"msgid": "1", "timestamp": 1, "body": {"type": 1, "msg": "hi", "url": null}}]}})"));
  EXPECT_EQ(record.toApiParam()->value("content"),
            QJsonValue(R"([{"body":{"msg":"hi","type":1},"msgid":"1","timestamp":1}])"));
}

TEST(KRRestNote, TextNamesAndTimes) {
  EXPECT_TRUE(KRRestNote(object(R"({"resource_type": 1})")).text().isUndefined());
  EXPECT_EQ(KRRestNote(object(R"({"resource_type": 3, "resource": {"path": "p"}})")).text(), QJsonValue(""));
  EXPECT_EQ(KRRestNote(object(R"({"resource_type": 6})")).typeName(), "聊天记录");
  EXPECT_EQ(KRRestNote(object(R"({"resource_type": 7})")).typeName(), "");
  EXPECT_TRUE(KRRestNote(object(R"({"resource_type": 4})")).hasVisibleResource());
  EXPECT_FALSE(KRRestNote(object(R"({"resource_type": 4})")).hasImageResource());

  EXPECT_FALSE(KRRestNote(object(R"({"event_happen_datetime": 0})")).happened_time());
  {
    ZoneScope z("Asia/Shanghai");
    EXPECT_EQ(*KRRestNote(object(R"({"event_happen_datetime": 1})")).happened_time(), "08:00");
  }
  {
    ZoneScope z("Etc/GMT+5");
    EXPECT_EQ(*KRRestNote(object(R"({"event_happen_datetime": "1"})")).happened_time(), "19:00");
  }

  auto me = std::make_shared<KRRestUser>(object(R"({"id": 1, "gender": 1})"));
  auto other = std::make_shared<KRRestUser>(object(R"({"id": 2, "gender": 2})"));
  EXPECT_EQ(KRRestNote(object(R"({"owner_user_id": 2})")).gender(me, other), 2);
  EXPECT_EQ(KRRestNote(object(R"({"owner_user_id": 1})")).gender(me, other), 1);

  // The signed-in couple's records answer the same.
  const auto info = KRUserInfo::shareInfo();
  const auto oldMe = info->me();
  const auto oldOther = info->other();
  info->setMe(std::make_shared<KRRestUser>(object(R"({"id": 1, "gender": 2})")));
  info->setOther(std::make_shared<KRRestUser>(object(R"({"id": 2, "gender": 1})")));
  EXPECT_EQ(KRRestNote(object(R"({"owner_user_id": 1})")).gender(), 2);
  EXPECT_EQ(KRRestNote(object(R"({"owner_user_id": 2})")).gender(), 1);
  info->setMe(oldMe);
  info->setOther(oldOther);
}

TEST(KRRestNote, CopyIsDeepAndDropsFeed) {
  auto note = std::make_shared<KRRestNote>(object(R"({"id": 3, "resource_type": 2, "code": "q",
      "resource": {"host": "h", "path": "p", "width": 1}})"));
  note->setIsDraft(true);
  note->setDraft_id(4);
  auto feed = KRRestFeed::initWithNote(*note);
  note->setFeed(feed);
  auto copy = note->copy();
  EXPECT_FALSE(copy->feed());
  EXPECT_TRUE(copy->isDraft());
  EXPECT_FALSE(copy->isLocal());
  EXPECT_EQ(copy->qrCode(), QJsonValue("q"));
  EXPECT_EQ(copy->draft_id(), QJsonValue(4));
  ASSERT_EQ(copy->resource().size(), 1u);
  EXPECT_NE(copy->resource()[0], note->resource()[0]);
  copy->resource()[0]->setPath("changed");
  EXPECT_EQ(note->resource()[0]->path(), QJsonValue("p"));
  EXPECT_EQ(copy->resource()[0]->classInfo().name(), "KRRestImage");
}

}  // namespace

/*
 * Checks how row objects for the local store are made from service data and how they name their
 * own tables and columns. No database is opened: the tests build rows from JSON objects and look
 * at the converted fields, or at the SQL a row makes from the fields that are set. A field that
 * was never given stays undefined, which is different from one given as null, and several checks
 * rest on that difference.
 */
#include "Classes/DB/rows/KRComment.h"
#include "Classes/DB/rows/KRDraft.h"
#include "Classes/DB/rows/KRFavorite.h"
#include "Classes/DB/rows/KRInfo.h"
#include "Classes/DB/rows/KRMessage.h"
#include "Classes/DB/rows/KRNote.h"
#include "Classes/DB/rows/KRPlugin.h"
#include "Classes/DB/rows/KRQuote.h"
#include "Classes/DB/rows/OMBird.h"
#include "Classes/Model/KRDBStatements.h"
#include "Classes/shell/helpers/NSDate+Extension.h"
#include "Platform/Foundation/Date.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Text that is not a JSON array gives an empty array, so the tests assert the size before they
// index into it.
QJsonArray parseArray(const QJsonValue& text) { return QJsonDocument::fromJson(text.toString().toUtf8()).array(); }

}  // namespace

// The table name follows from the class name without its two-letter prefix: KRNote gives note and
// OMBird gives bird. The column lists are compared with their order, so moving a field in a row
// class shows up here.
TEST(StoreRows, TablesAndColumnsComeFromTheRowClassItself) {
  EXPECT_EQ(KRNote().tableName(), QStringLiteral("note"));
  EXPECT_EQ(KRInfo().tableName(), QStringLiteral("info"));
  EXPECT_EQ(OMBird().tableName(), QStringLiteral("bird"));
  EXPECT_EQ(KRDBStatements::tableOf(KRFavorite::staticClassInfo()), QStringLiteral("favorite"));
  EXPECT_EQ(KRInfo().attributesName(), (QStringList{"id", "version", "last_sync_time", "last_update_count"}));
  EXPECT_EQ(OMBird().attributesName(),
            (QStringList{"id", "is_read", "type", "msg_to_id", "msg_content_id", "create_timestamp", "content"}));
  EXPECT_EQ(KRDraft().attributesName().size(), 11);

  // Only fields that were set take part in the insert. With just the id set there is one attribute
  // and one placeholder, and the database gives the other columns their defaults.
  KRQuote onlyId;
  onlyId.setId(3);
  ASSERT_EQ(onlyId.attributes().size(), 1u);
  EXPECT_EQ(onlyId.getInsertSql(), QStringLiteral("insert into quote (id) values(:id)"));
}

TEST(StoreRows, SyncNotesReadTheirResource) {
  // Each block changes its own copy of this object; insert replaces a key that is already there.
  // The service's "emotion" arrives in the row as mood.
  const QJsonObject base{{"id", 9},
                         {"resource_type", 1},
                         {"status", 1},
                         {"emotion", 3},
                         {"location", "31.000000:121.000000"},
                         {"location_name", "home"}};
  {
    // A note whose resource is null is not rejected but rewritten: status 1 becomes 25, type 5
    // becomes 1, and the content is empty. The other fields, such as mood, are still read.
    QJsonObject dict = base;
    dict.insert("resource", QJsonValue::Null);
    dict.insert("resource_type", 5);
    const KRNote note(dict);
    EXPECT_EQ(note.status().toInteger(), 25);
    EXPECT_EQ(note.resource_type().toInteger(), 1);
    EXPECT_EQ(note.content().toString(), QString());
    EXPECT_TRUE(note.resource().isNull());
    EXPECT_EQ(note.mood().toInteger(), 3);
  }
  {
    // A picture note arrives as one object with a list of images and is stored as an array with
    // one entry per image. The shared description goes into the first entry and also becomes the
    // note's content.
    QJsonObject dict = base;
    dict.insert("resource_type", 5);
    dict.insert("resource",
                QJsonObject{{"description", "two"},
                            {"images", QJsonArray{QJsonObject{{"path", "a"}}, QJsonObject{{"path", "b"}}}}});
    const KRNote note(dict);
    const QJsonArray images = parseArray(note.resource());
    ASSERT_EQ(images.size(), 2);
    EXPECT_EQ(images[0].toObject().value("description").toString(), QStringLiteral("two"));
    EXPECT_EQ(images[1].toObject().value("path").toString(), QStringLiteral("b"));
    EXPECT_EQ(note.content().toString(), QStringLiteral("two"));
    EXPECT_EQ(note.location_name().toString(), QStringLiteral("home"));
  }
  {
    // A plain text note is a single object, stored as an array of one so that readers find the
    // same shape for each kind.
    QJsonObject dict = base;
    dict.insert("resource", QJsonObject{{"content", "hi"}});
    const KRNote note(dict);
    EXPECT_EQ(parseArray(note.resource()), (QJsonArray{QJsonObject{{"content", "hi"}}}));
    EXPECT_EQ(note.content().toString(), QStringLiteral("hi"));
  }
  {
    // A chat note is stored as the array of its messages. The empty second message still keeps its
    // place, so two go in and two come out.
    QJsonObject dict = base;
    dict.insert("resource_type", 6);
    dict.insert("resource", QJsonObject{{"description", "chat"},
                                        {"messages", QJsonArray{QJsonObject{{"msgid", "m"}}, QJsonObject{}}}});
    const KRNote note(dict);
    // Each message in its stored (brief) form.
    const QJsonArray messages = parseArray(note.resource());
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0].toObject().value("msgid").toString(), QStringLiteral("m"));
  }
}

TEST(StoreRows, AnniversariesQuotesMessagesAndPlugins) {
  struct Case {
    int type;
    int stored;
  };
  // The values sit on both sides of the range's ends: 20, 35 and 49 are stored as 20, while 19 and
  // 50 stay as they are.
  for (const Case c : {Case{35, 20}, Case{20, 20}, Case{49, 20}, Case{19, 19}, Case{50, 50}}) {
    const KRFavorite favorite(QJsonObject{{"id", 4}, {"type", c.type}, {"date", "2015-03-01"}, {"description", "d"}});
    EXPECT_EQ(favorite.type().toInteger(), c.stored) << c.type;
    // The date is stored as a day number. 2015-03-01 lies 16495 days after 1970-01-01, and the
    // stored number is one higher.
    EXPECT_EQ(favorite.date().toInteger(), 16496);
    EXPECT_EQ(favorite.desc().toString(), QStringLiteral("d"));
  }
  const KRQuote quote(QJsonObject{{"id", 99}, {"date", "2015-03-01"}, {"content", "q"}});
  // The id 99 from the input is not taken over, so it cannot end up in the row's insert.
  EXPECT_TRUE(quote.id().isUndefined());
  EXPECT_EQ(quote.date().toInteger(), 16496);
  EXPECT_EQ(KRQuote::myBirthday()->date().toInteger(), NSDate_Extension::dateToDateNumber(fnd::Date::now()));

  // A key given as null is kept as null, a missing key stays undefined, and an unknown key such as
  // "other" is ignored.
  const KRMessage message(QJsonObject{{"message_id", 5}, {"subContent", QJsonValue::Null}, {"other", 1}});
  EXPECT_EQ(message.message_id().toInteger(), 5);
  EXPECT_TRUE(message.subContent().isNull());
  EXPECT_TRUE(message.url().isUndefined());

  // The is_new value from the input is not copied in either case: this one title gets 0, and
  // another title leaves the field undefined.
  EXPECT_EQ(KRPlugin(QJsonObject{{"title", "云笺集书"}, {"is_new", 1}}).is_new().toInteger(), 0);
  EXPECT_TRUE(KRPlugin(QJsonObject{{"title", "weather"}, {"is_new", 1}}).is_new().isUndefined());
}

/*
 * Covers the smaller models, the reflection that the model base classes provide, and the rows that
 * store models in the database. Service JSON becomes a model, a model can become a row through
 * toDBModel(), and a row can become a model again. The reflection tests separate the full
 * dictionary, which writes "" for unset properties, from the brief one, which leaves them out. The
 * last test sends JSON through nine model classes and expects the same object back.
 */
#include "Classes/DB/rows/KRMessage.h"
#include "Classes/DB/rows/KRNote.h"
#include "Classes/DB/rows/KRPlugin.h"
#include "Classes/DB/rows/KRQuote.h"
#include "Classes/Model/KRMediaType.h"
#include "Classes/Model/KRRestChatMessageBody.h"
#include "Classes/Model/KRRestComment.h"
#include "Classes/Model/KRRestDating.h"
#include "Classes/Model/KRRestFeed.h"
#include "Classes/Model/KRRestFestival.h"
#include "Classes/Model/KRRestImage.h"
#include "Classes/Model/KRRestLover.h"
#include "Classes/Model/KRRestMessage.h"
#include "Classes/Model/KRRestMovie.h"
#include "Classes/Model/KRRestNote.h"
#include "Classes/Model/KRRestPlugin.h"
#include "Classes/Model/KRRestQRResult.h"
#include "Classes/Model/KRRestQuote.h"
#include "Classes/Model/KRRestShowOff.h"
#include "Classes/Model/KRRestUser.h"
#include "Classes/Model/KRRestWeather.h"
#include "ModelTestSupport.h"

#include <gtest/gtest.h>

using namespace modeltest;

namespace {

// Checked while compiling, so a changed value stops the build. The value 7 includes the video bit
// 4, while 256 lies outside it.
static_assert(KRMediaTypeVideo == 4 && KRMediaTypeAny == 7 && KRMediaTypeOther == 256);

TEST(KRRestMessage, KindsAndRows) {
  // Type 3 moves the service's content into url and puts a fixed text in its place. The service's
  // id lands in message_id, leaving id undefined, and the incoming is_read of 1 is not taken over:
  // a fresh message starts at 0.
  KRRestMessage activation(object(R"({"id": 8, "type": 3, "content": "http://act/x", "is_read": 1})"));
  EXPECT_EQ(activation.url(), QJsonValue("http://act/x"));
  EXPECT_EQ(activation.content(), QJsonValue("激活账号"));
  EXPECT_EQ(activation.subContent(), QJsonValue(""));
  EXPECT_EQ(activation.msg_to_content_id(), QJsonValue(0));
  EXPECT_EQ(activation.msg_to_content_type(), QJsonValue(0));
  EXPECT_EQ(activation.message_id(), QJsonValue(8));
  EXPECT_EQ(activation.is_read(), QJsonValue(0));
  EXPECT_TRUE(activation.id().isUndefined());

  KRRestMessage notice(object(R"({"type": 0, "content": "c"})"));
  EXPECT_EQ(notice.url(), QJsonValue(""));
  // For a reply the nested object is flattened: its id and resource_type become the two msg_to_
  // fields, and the resource's description becomes subContent.
  KRRestMessage reply(object(R"({"type": 2, "msg_to_content": {"id": 55, "resource_type": 2,
                                  "resource": {"path": "p", "description": "看海"}}})"));
  EXPECT_EQ(reply.msg_to_content_id(), QJsonValue(55));
  EXPECT_EQ(reply.msg_to_content_type(), QJsonValue(2));
  EXPECT_EQ(reply.subContent(), QJsonValue("看海"));
  // Without the nested object the target id stays undefined, unlike the 0 of an activation
  // message.
  EXPECT_TRUE(KRRestMessage(object(R"({"type": 2})")).msg_to_content_id().isUndefined());

  auto row = reply.toDBModel();
  EXPECT_TRUE(row->id().isUndefined());
  // The statement names just the columns that hold a value. This reply came without id or content,
  // so message_id and content are missing from it.
  EXPECT_EQ(row->getInsertSql(),
            "insert into message (msg_to_content_id, msg_to_content_type, message_type, subContent, url, is_read) "
            "values(:msg_to_content_id, :msg_to_content_type, :message_type, :subContent, :url, :is_read)");
  // The row's id is the local one, and a model built from the row takes it over as id.
  row->setId(3);
  KRRestMessage back(*row);
  EXPECT_EQ(back.id(), QJsonValue(3));
  EXPECT_EQ(back.subContent(), QJsonValue("看海"));
}

TEST(SmallModels, PluginQrQuoteFestivalMovie) {
  // Presence of the key decides, not its value: false and 0 both make the plugin new, and a
  // missing key gives 0.
  EXPECT_EQ(KRRestPlugin(object(R"({"new": false})")).is_new(), QJsonValue(1));
  EXPECT_EQ(KRRestPlugin(object(R"({"new": 0})")).is_new(), QJsonValue(1));
  EXPECT_EQ(KRRestPlugin(object(R"({"title": "t"})")).is_new(), QJsonValue(0));
  KRRestPlugin plugin(object(R"({"id": 1, "new": 1, "title": "t", "icon": "i", "url": "u", "extension": "e"})"));
  // The incoming extension is not read into the model, so the round trip through the row below is
  // compared without it.
  EXPECT_TRUE(plugin.extension().isUndefined());
  auto pluginRow = plugin.toDBModel();
  EXPECT_EQ(KRRestPlugin(*pluginRow).toJSONObject(), plugin.toJSONObject());
  EXPECT_EQ(plugin.copy()->is_new(), QJsonValue(1));

  struct QrCase {
    QJsonValue in;
    int out;
  };
  // 3 and 4 pass, the latter also as a string; 5 and null both end as 0.
  for (const QrCase& c : {QrCase{3, 3}, QrCase{4, 4}, QrCase{"4", 4}, QrCase{5, 0}, QrCase{QJsonValue(), 0}}) {
    EXPECT_EQ(KRRestQRResult(QJsonObject{{"res_type", c.in}, {"href", "h"}}).res_type(), c.out);
  }

  KRQuote quoteRow;
  quoteRow.setId(2);
  quoteRow.setDate(16496);
  quoteRow.setContent("c");
  KRRestQuote quote(quoteRow);
  EXPECT_EQ(fnd::integerValueOf(quote.date()), 16496);
  // The feed stays alive in this scope, so its absence on the copy comes from copy() and not from
  // the feed being destroyed.
  auto feed = std::make_shared<KRRestFeed>();
  quote.setFeed(feed);
  EXPECT_FALSE(quote.copy()->feed());
  EXPECT_EQ(quote.copy()->content(), QJsonValue("c"));

  EXPECT_EQ(KRRestFestival(object(R"({"date": "d", "desc": "x", "url": "u"})")).desc(), QJsonValue("x"));
  EXPECT_EQ(KRRestMovie(object(R"({"title": "t", "grade": "9.1", "actors": "a"})")).grade(), QJsonValue("9.1"));
}

// The qualified call runs the base class's description() even if the subclass has its own. The
// keys are property names in sorted order, hence date_count here where the service's JSON further
// down says dating_count.
TEST(ModelBases, ReflectionRules) {
  // A class that declares nothing reflects as {}.
  EXPECT_EQ(*KRRestShowOff().KRRestfulModel::description(),
            R"({"audio_count":"","conversition_count":"","date_count":"",)"
            R"("favorite_count":"","image_count":"","note_count":"",)"
            R"("video_count":""})");
  EXPECT_EQ(*KRRestfulModel().description(), "{}");
  EXPECT_EQ(KRRestfulModel().getBriefDictionary(), QJsonObject());
  EXPECT_EQ(KRRestfulModel().toDictionary(), QJsonObject());

  // The null location is there to show the two dictionaries part ways: the full one turns it into
  // "", the brief one omits it.
  KRRestNote note(object(R"({"id": 1, "resource_type": 1, "resource": {"content": "x"}, "location": null})"));
  note.setIsDraft(true);
  bool representable = true;
  // The flag reports whether the values fit into JSON. When it is false, description() gives
  // nothing, although the dictionary is still filled.
  const QJsonObject dictionary = note.getDictionary(&representable);
  EXPECT_FALSE(representable);  // the resource list holds models
  EXPECT_FALSE(note.description());
  // Booleans come out as the numbers 1 and 0.
  EXPECT_EQ(dictionary.value("isDraft"), QJsonValue(1));
  EXPECT_EQ(dictionary.value("isLocal"), QJsonValue(0));
  EXPECT_EQ(dictionary.value("feed"), QJsonValue(""));
  EXPECT_EQ(dictionary.value("location"), QJsonValue(""));
  const QJsonObject brief = note.getBriefDictionary();
  EXPECT_FALSE(brief.contains("feed"));
  EXPECT_FALSE(brief.contains("location"));
  // A zero is a value, so the brief dictionary keeps it.
  EXPECT_EQ(brief.value("isLocal"), QJsonValue(0));

  KRRestUser user(object(R"({"id": 1})"));
  // A nested model is expanded into its own dictionary, with "" for its unset host.
  EXPECT_EQ(user.getDictionary().value("avatar").toObject().value("host"), QJsonValue(""));
  // Once the avatar is null it is treated like any unset property.
  user.setAvatar(nullptr);
  EXPECT_EQ(user.getDictionary().value("avatar"), QJsonValue(""));
  EXPECT_FALSE(user.getBriefDictionary().contains("avatar"));

  KRRestDating plan(object(R"({"theme": "1", "images": []})"));
  // Even an empty picture list makes the model impossible to describe, so the property itself
  // counts and not its elements.
  EXPECT_FALSE(plan.description());
  KRRestWeatherAlertInfo alert(object(R"({"title": ["a", "b"]})"));
  EXPECT_EQ(*alert.description(), R"({"dataRelease":"","desc":"","genre":"","level":"","title":["a","b"]})");
}

TEST(ModelBases, StoreRowsNameTablesAndColumns) {
  KRNote row;
  EXPECT_EQ(row.tableName(), "note");
  // The list is compared in order, so moving a column in the row class fails here as well.
  EXPECT_EQ(row.attributesName(), QStringList({"id", "comments_count", "event_happen_datetime", "last_update_timestamp",
                                               "type", "resource_type", "status", "owner_user_id", "resource",
                                               "content", "mood", "location", "location_name"}));
  row.setId(1);
  EXPECT_EQ(row.getInsertSql(), "insert into note (id) values(:id)");
  // JSON null counts as a set attribute, unlike undefined, so a column can be cleared by an
  // update.
  row.setMood(QJsonValue(QJsonValue::Null));
  EXPECT_EQ(row.attributes().size(), 2u);
  // The id is kept out of the set list and used to find the row instead.
  EXPECT_EQ(row.getUpdateSql(), "update note set mood=:mood where id=:id");
  EXPECT_EQ(row.rowId(), QJsonValue(1));
  EXPECT_FALSE(row.setValueForKey(QJsonValue(1), u"nope"));  // logged, not raised
  EXPECT_EQ(row.attributes().size(), 2u);
  EXPECT_EQ(KRPlugin().tableName(), "plugin");
  EXPECT_EQ(KRMessage().attributesName().size(), 11);
}

// JSON in, model, JSON out: renamed keys go back under the service's names, nulls stay, absent stays absent.
TEST(ModelBases, JsonRoundTripsPerFamily) {
  struct Case {
    const char* what;
    std::function<QJsonObject(const QJsonObject&)> roundTrip;
    const char* json;
  };
  // Wraps a factory into a function from JSON to JSON. The factory is captured by value because
  // the table outlives this call, and the model it makes lasts until its JSON has been taken.
  const auto via = [](auto make) { return [make](const QJsonObject& in) { return make(in)->toJSONObject(); }; };
  // The values are picked to show loss: the largest 64-bit integer would change if it passed
  // through a double, and nulls, fractions, nested objects and 1e300 must come back as they were.
  const Case cases[] = {
      {"comment", via([](const QJsonObject& j) { return std::make_shared<KRRestComment>(j); }),
       R"({"id": 9223372036854775807, "content": null, "comment_to_note_id": 1, "comment_to_comment_id": 0,
           "type": 2, "create_timestamp": 1, "owner_user_id": -9223372036854775807})"},
      {"user", via([](const QJsonObject& j) { return std::make_shared<KRRestUser>(j); }),
       R"({"id": 4, "gender": "2", "nickname": null, "avatar": {"host": null, "width": 1.5}})"},
      {"show-off", via([](const QJsonObject& j) { return std::make_shared<KRRestShowOff>(j); }),
       R"({"audio_count": 1, "video_count": 2, "note_count": 3, "image_count": 4, "favorite_count": 5,
           "talk_count": 6, "dating_count": 7})"},
      {"picture", via([](const QJsonObject& j) { return std::make_shared<KRRestImage>(j); }),
       R"({"id": 1, "host": "h", "path": null, "description": "d", "localPath": "l", "height": 1, "width": 2,
           "assetPath": "a"})"},
      {"weather", via([](const QJsonObject& j) { return std::make_shared<KRRestWeather>(j); }),
       R"({"province": "p", "temp": -3.5, "aqi": {"PM2 .5": 12, "AQI": null}})"},
      {"date plan", via([](const QJsonObject& j) { return std::make_shared<KRRestDating>(j); }),
       R"({"id": 1, "theme": "1,2", "images": [{"host": "h", "path": "p"}], "dating_time": 1420070400})"},
      {"message body", via([](const QJsonObject& j) { return std::make_shared<KRRestChatMessageBody>(j); }),
       R"({"type": 7, "dating_status": null, "heigth": 2.5, "lat": 1e-7})"},
      {"lover", via([](const QJsonObject& j) { return std::make_shared<KRRestLover>(j); }),
       R"({"id": 1e300, "fell_in_love_date": "2014-02-14"})"},
      {"movie", via([](const QJsonObject& j) { return std::make_shared<KRRestMovie>(j); }),
       R"({"title": {"zh": "t"}, "desc": [1, null]})"},
  };
  for (const Case& c : cases) {
    const QJsonObject in = object(c.json);
    // An empty input would match an empty output and prove nothing, so such a row stops the test.
    ASSERT_FALSE(in.isEmpty()) << c.what;
    EXPECT_EQ(c.roundTrip(in), in) << c.what;
  }
}

}  // namespace

/*
 * Builds resource, feed and date-plan models from small JSON texts and checks what they hold,
 * store and copy. A resource goes in through its constructor and comes out through toDictionary(),
 * which is compared as a JSON object, so key order does not matter. A feed chooses the class of
 * its content from content_type, and its factories wrap a ready model instead. The date-plan test
 * covers theme names, picture lists and the parameters of an update.
 */
#include "Classes/Model/KRRestAudio.h"
#include "Classes/Model/KRRestDating.h"
#include "Classes/Model/KRRestFavorite.h"
#include "Classes/Model/KRRestFeed.h"
#include "Classes/Model/KRRestImage.h"
#include "Classes/Model/KRRestNote.h"
#include "Classes/Model/KRRestQuote.h"
#include "Classes/Model/KRRestText.h"
#include "Classes/Model/KRRestUndefine.h"
#include "Classes/Model/KRRestVideo.h"
#include "ModelTestSupport.h"

#include <gtest/gtest.h>

using namespace modeltest;

namespace {

TEST(KRRestResource, StoredFormsAndAddresses) {
  struct Case {
    const char* what;
    std::shared_ptr<KRRestResource> resource;
    const char* stored;
  };
  // Later checks address rows 0 and 1 by index, so new rows belong at the end. The video row feeds
  // in 640 and 360 and gets the string "480" for both, while its length stays the number 9.
  const Case cases[] = {
      {"picture", std::make_shared<KRRestImage>(object(R"({"host": "h", "path": "p", "width": 640, "height": 480})")),
       R"({"host": "h", "path": "p", "height": 480, "width": 640})"},
      {"picture without path", std::make_shared<KRRestImage>(object(R"({"host": "h", "assetPath": "a"})")),
       R"({"host": "h", "assetPath": "a"})"},
      {"video answers 480",
       std::make_shared<KRRestVideo>(object(R"({"path": "v", "width": 640, "height": 360, "length": 9})")),
       R"({"path": "v", "height": "480", "width": "480", "length": 9})"},
      {"text ignores the base keys", std::make_shared<KRRestText>(object(R"({"id": 7, "content": "x"})")),
       R"({"content": "x"})"},
      {"audio keeps null", std::make_shared<KRRestAudio>(object(R"({"id": 1, "description": null, "length": 2})")),
       R"({"id": 1, "description": null, "length": 2})"},
      {"nil dictionary", std::make_shared<KRRestImage>(QJsonValue(QJsonValue::Undefined)), "{}"},
      {"not a dictionary", std::make_shared<KRRestAudio>(QJsonValue("x")), "{}"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.resource->toDictionary(), object(c.stored)) << c.what;
  }
  EXPECT_EQ(cases[0].resource->getURL()->toString(), "http://h/p");
  // A host without a path gives no URL at all, not half of one.
  EXPECT_FALSE(cases[1].resource->getURL());
  auto empty = std::make_shared<KRRestText>();
  // Zero and a null string count as set values: they are stored as 0 and "", not left out.
  empty->setId(0);
  empty->setContent(QString());
  EXPECT_EQ(empty->toDictionary(), object(R"({"id": 0, "content": ""})"));
  EXPECT_EQ(KRRestVideo(object(R"({"width": 640})")).width(), QJsonValue("480"));
}

TEST(KRRestResource, ReflectionSeesOnlyTheClassItself) {
  KRRestImage image(object(R"({"host": "h", "path": "p", "width": 1, "height": 2, "assetPath": "a"})"));
  // The host, path and size are set too, but reflection skips them because it does not climb to
  // inherited properties; toDictionary() does store them.
  EXPECT_EQ(image.getDictionary(), object(R"({"assetPath": "a"})"));
  EXPECT_EQ(image.getBriefDictionary(), object(R"({"assetPath": "a"})"));
  // An unset property is written as "" in the description but dropped from the brief dictionary.
  EXPECT_EQ(*KRRestImage().description(), R"({"assetPath":""})");
  EXPECT_EQ(KRRestImage().getBriefDictionary(), QJsonObject());
}

TEST(KRRestResource, CopiesAreEqualAndIndependent) {
  auto image = std::make_shared<KRRestImage>(object(R"({"id": 1, "host": "h", "path": "p", "description": "d",
      "localPath": "l", "width": 3, "height": 4, "assetPath": "a"})"));
  // These three have no key in the JSON above, so they are set by hand to show that copy() carries
  // them as well.
  image->setNote_id(5);
  image->setEvent_happen_datetime(6);
  image->setComments_count(7);
  auto copy = image->copy();
  // Keys here are property names: the JSON's "description" is read back as "desc".
  for (const char* key : {"id", "host", "path", "desc", "localPath", "note_id", "event_happen_datetime",
                          "comments_count", "width", "height", "assetPath"}) {
    EXPECT_EQ(std::get<QJsonValue>(copy->valueForKey(QString::fromLatin1(key))),
              std::get<QJsonValue>(image->valueForKey(QString::fromLatin1(key))))
        << key;
  }
  copy->setHost("other");
  EXPECT_EQ(image->host(), QJsonValue("h"));
  auto video = std::make_shared<KRRestVideo>(object(R"({"width": 640})"))->copy();
  EXPECT_EQ(std::get<QJsonValue>(video->valueForKey(u"width")), QJsonValue("480"));
}

TEST(KRRestFeed, ContentByKindAndWrapping) {
  struct Case {
    const char* json;
    const fnd::ClassInfo* cls;
  };
  // The kind may be a number or a numeric string, as "4" shows. An unlisted kind such as 3, or
  // none, falls back to KRRestUndefine, and kind 1 without content still yields a note.
  const Case cases[] = {
      {R"({"content_type": 1, "content": {"id": 1}})", &KRRestNote::staticClassInfo()},
      {R"({"content_type": 2, "content": {"id": 1}})", &KRRestFavorite::staticClassInfo()},
      {R"({"content_type": "4", "content": {"id": 1}})", &KRRestDating::staticClassInfo()},
      {R"({"content_type": 100, "content": {"id": 1}})", &KRRestQuote::staticClassInfo()},
      {R"({"content_type": 3, "content": {"id": 1}, "operation": 2})", &KRRestUndefine::staticClassInfo()},
      {R"({"content": {"id": 1}})", &KRRestUndefine::staticClassInfo()},
      {R"({"content_type": 1})", &KRRestNote::staticClassInfo()},
  };
  for (const Case& c : cases) {
    KRRestFeed feed(object(c.json));
    ASSERT_TRUE(feed.content()) << c.json;
    // Comparing the addresses of the class records demands the exact class; a subclass would fail.
    EXPECT_EQ(&feed.content()->classInfo(), c.cls) << c.json;
  }
  EXPECT_EQ(KRRestFeed(object(cases[4].json)).operation(), QJsonValue(2));
  EXPECT_EQ(std::static_pointer_cast<KRRestNote>(KRRestFeed(object(cases[6].json)).content())->mood(), QJsonValue(0));

  KRRestNote local;
  auto item = KRRestFeed::initWithNote(local);
  EXPECT_TRUE(item->content_id().isUndefined());
  EXPECT_EQ(item->id(), QJsonValue(0));
  EXPECT_EQ(item->operation(), QJsonValue(1));
  // The feed must hold an object of its own, since local lives on this test's stack.
  EXPECT_NE(item->content().get(), &local);
  auto quoteItem = KRRestFeed::initWithQuote(KRRestQuote(object(R"({"id": 3, "date": 16000})")));
  EXPECT_EQ(quoteItem->content_type(), QJsonValue(100));
  EXPECT_TRUE(quoteItem->operation().isUndefined());
  auto favoriteItem = KRRestFeed::initWithFavorite(KRRestFavorite(object(R"({"id": 4, "last_update_timestamp": 9})")));
  EXPECT_EQ(favoriteItem->content_type(), QJsonValue(2));
  EXPECT_EQ(favoriteItem->last_update_timestamp(), QJsonValue(9));

  auto copy = item->copy();
  // The copy is deep: its content is a new object that keeps the concrete class.
  EXPECT_NE(copy->content(), item->content());
  EXPECT_EQ(copy->content()->classInfo().name(), "KRRestNote");
}

TEST(KRRestDating, ThemesImagesAndUpdate) {
  struct Case {
    const char* theme;
    const char* names;
  };
  // Names follow the order of the numbers, so "3,1" reverses "1,3". Pieces that match no theme
  // exactly are dropped: "1,12" loses the 12, and "1, 2" loses the 2 because of its leading space.
  const Case cases[] = {{"1,3", "吃饭,运动"}, {"3,1", "运动,吃饭"}, {"0", "其他"},
                        {"1,12", "吃饭"},     {"1, 2", "吃饭"},     {"", ""}};
  for (const Case& c : cases) {
    KRRestDating d(QJsonObject{{"theme", QString::fromUtf8(c.theme)}});
    EXPECT_EQ(d.translateTheme(), QString::fromUtf8(c.names)) << c.theme;
  }
  EXPECT_EQ(KRRestDating(object("{}")).translateTheme(), "");
  // A theme given as a number instead of a string translates to nothing.
  EXPECT_EQ(KRRestDating(object(R"({"theme": 1})")).translateTheme(), "");

  KRRestDating plan(object(R"({"id": 2, "images": [{"path": "a"}, {"path": "b"}], "dating_time": 1420070400})"));
  ASSERT_EQ(plan.images().size(), 2u);
  EXPECT_TRUE(KRRestDating(object("{}")).images().empty());
  // The pictures and time are not sent. The id goes out as dating_id, and content joins it once it
  // is set.
  EXPECT_EQ(plan.toUpdateApiParam(), object(R"({"dating_id": 2})"));
  plan.setContent("we ate");
  EXPECT_EQ(plan.toUpdateApiParam(), object(R"({"dating_id": 2, "content": "we ate"})"));
  auto copy = plan.copy();
  ASSERT_EQ(copy->images().size(), 2u);
  EXPECT_NE(copy->images()[0], plan.images()[0]);
  EXPECT_EQ(copy->images()[1]->path(), QJsonValue("b"));
}

}  // namespace

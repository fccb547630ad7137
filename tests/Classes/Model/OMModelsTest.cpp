/*
 * Checks the community models by building them from JSON literals and reading back their fields,
 * derived labels, addresses and request parameters. Three themes recur: how input of the wrong
 * shape is taken, how a parent passes its ids to its parts, and whether a copy owns its parts.
 * Copies are tested by comparing content for equality and the shared pointers for inequality. Most
 * tests build their own objects and can run in any order; the one for the sort manager works on a
 * process-wide instance and sets its tree mode to 0 when done.
 */
#include "Classes/Model/community/OMRestAvatar.h"
#include "Classes/Model/community/OMRestBanner.h"
#include "Classes/Model/community/OMRestBud.h"
#include "Classes/Model/community/OMRestGeneralBud.h"
#include "Classes/Model/community/OMRestGrove.h"
#include "Classes/Model/community/OMRestLover.h"
#include "Classes/Model/community/OMRestRankModel.h"
#include "Classes/Model/community/OMRestScore.h"
#include "Classes/Model/community/OMRestTree.h"
#include "Classes/community/services/OMContentSortManager.h"
#include "Platform/Foundation/KeyedArchiver.h"
#include "Platform/Foundation/KeyedUnarchiver.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// A literal that is not valid JSON, or not an object, yields an empty object without any error. A
// typing mistake in a test therefore appears as missing fields further on, not as a parse failure.
QJsonObject object(const char* json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }

// Both emoji lie above U+FFFF and take two UTF-16 units each, so they are built from one UCS-4
// code point rather than from a single QChar.
const QString kEvergreen = QString::fromUcs4(U"\U0001F332", 1);
const QString kSeedling = QString::fromUcs4(U"\U0001F331", 1);

// A tree as the service sends it, with a grove, an author and three photos.
QJsonObject fullTree() {
  // Some values are chosen to tell fields apart. The second photo has no path, so it counts as a
  // photo but is left out when planting. The block has 3 new posts and a today_post_count of 99,
  // so a reader using the wrong key gives 99.
  return object(
      R"({"id": 31, "title": "第一棵树的标题", "content": "正文", "summary": "摘要", "create_timestamp": 1700000000,
    "last_reply_timestamp": 1700000100, "recommend_timestamp": 1700000200, "score": 5, "comments_count": 12,
    "in_collection": 1, "is_new": "YES", "resource_type": 2,
    "resource": {"images": [{"id": 1, "host": "h", "path": "a.jpg", "width": 640, "height": 480},
                            {"id": 2, "host": "h", "width": 100, "height": 100},
                            {"id": 3, "host": "h", "path": "c.jpg", "width": 480, "height": 640}]},
    "block": {"id": 7, "name": "恋爱", "desc": "d", "new_post_count": 3, "today_post_count": 99,
              "head_pic_host": "g.host", "head_pic_path": "g.png"},
    "user": {"id": 501, "gender": 1, "pre": "甜", "suf": "心", "tarno_lover_id": 88,
             "avatar": {"host": "a.host", "path": "av.png"}}})");
}

// The tree's owner ids are not top-level members of this JSON. They come from the nested parts:
// 501 and 88 from the user, 7 from the block.
TEST(OMRestTree, ReadsEveryFieldAndTakesItsOwners) {
  const auto tree = OMRestTree::initWithDictionary(fullTree());
  ASSERT_TRUE(tree);
  EXPECT_TRUE(tree->isCollected());
  EXPECT_TRUE(tree->isNew());
  EXPECT_EQ(tree->summary(), QJsonValue("摘要"));
  EXPECT_EQ(tree->owner_user_id(), QJsonValue(501));
  EXPECT_EQ(tree->owner_lover_id(), QJsonValue(88));
  EXPECT_EQ(tree->owner_block_id(), QJsonValue(7));
  ASSERT_TRUE(tree->block());
  EXPECT_EQ(tree->block()->today_post_count(), QJsonValue(3));  // "today_post_count" in the JSON is ignored
  EXPECT_EQ(tree->block()->getURL(), QUrl("http://g.host/g.png"));
  EXPECT_EQ(tree->fullUsername(), QStringLiteral("甜·心"));
  EXPECT_EQ(tree->avatarURL(), QUrl("http://a.host/av.png"));
  EXPECT_EQ(tree->levelStr(), QStringLiteral("树爸爸"));
  EXPECT_EQ(tree->userTextColor(), QStringLiteral("kBoyColor"));
  EXPECT_EQ(tree->ownerIcon(), QStringLiteral("community_post_host_boy"));
  EXPECT_EQ(tree->entity_resource_type(), 1U);
  // The photo without a path is still counted. The assertion also guards the index 2 on the next
  // line.
  ASSERT_EQ(tree->imageCount(), 3);
  EXPECT_EQ(tree->resource()[2]->path(), QJsonValue("c.jpg"));

  // A value that is not an object gives no tree at all, while an empty object gives a tree with
  // nothing in it. Callers must check the pointer in the first case and the parts in the second.
  EXPECT_FALSE(OMRestTree::initWithDictionary(QJsonValue()));
  EXPECT_FALSE(OMRestTree::initWithDictionary(QJsonArray{}));
  const auto bare = OMRestTree::initWithDictionary(QJsonObject{});
  EXPECT_FALSE(bare->isCollected());
  EXPECT_FALSE(bare->user());
  EXPECT_FALSE(bare->block());
  // Without a user there is no gender, and the labels and pictures fall back to the female ones.
  // Only gender 1 is seen to select the male set in these tests.
  EXPECT_EQ(bare->levelStr(), QStringLiteral("树妈妈"));
  EXPECT_EQ(bare->defaultHeadImage(), QStringLiteral("kCommonGirlDefaultHeadImage"));
  EXPECT_FALSE(bare->avatarURL().has_value());
}

TEST(OMRestTree, PhotosFollowTheKindAndTheContainer) {
  // photos is the number of resources read, and hasImage is what the tree claims about itself.
  // They are separate because the claim follows from resource_type alone.
  struct Case {
    const char* json;
    int photos;
    bool hasImage;
  };
  // Kind 1 takes a single object, and an array or string in its place gives no photo. Kind 2 takes
  // the "images" list and drops entries that are not objects, so [{"path":"1"},5,null] leaves one.
  // Kinds 0 and 7 read nothing, even where a usable path is present. Kinds 1 and 2 report hasImage
  // even with no photo read.
  const Case cases[] = {
      {R"({"resource_type": 1, "resource": {"host": "h", "path": "p"}})", 1, true},
      {R"({"resource_type": 1, "resource": [{"host": "h", "path": "p"}]})", 0, true},
      {R"({"resource_type": 1, "resource": "p"})", 0, true},
      {R"({"resource_type": 2, "resource": {"images": [{"path": "1"}, {"path": "2"}, {"path": "3"}]}})", 3, true},
      {R"({"resource_type": 2, "resource": {"images": [{"path": "1"}, 5, null]}})", 1, true},
      {R"({"resource_type": 2, "resource": {}})", 0, true},
      {R"({"resource_type": 0, "resource": {"images": [{"path": "1"}], "path": "p"}})", 0, false},
      {R"({"resource_type": 7, "resource": {"path": "p"}})", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const OMRestTree tree(object(c.json));
    EXPECT_EQ(int(tree.resource().size()), c.photos);
    EXPECT_EQ(tree.hasImage(), c.hasImage);
    EXPECT_EQ(tree.imageCount(), c.hasImage ? c.photos : 0);
  }
}

TEST(OMRestTree, BudCountAndOwnerLabel) {
  // Zero, missing and negative counts all give a single space rather than "0" or an empty text. A
  // count sent as a string works like a number.
  const std::pair<const char*, const char*> counts[] = {{R"({"comments_count": 0})", " "},
                                                        {"{}", " "},
                                                        {R"({"comments_count": -4})", " "},
                                                        {R"({"comments_count": 12})", "12"},
                                                        {R"({"comments_count": "9"})", "9"}};
  for (const auto& [json, text] : counts) {
    EXPECT_EQ(OMRestTree(object(json)).bud_count(), QString::fromUtf8(text)) << json;
  }
  EXPECT_EQ(OMRestTree(object(R"({"user": {"gender": 2}})")).levelStr(), QStringLiteral("树妈妈"));
  // The gender may arrive as the text "1" and must still select the male label.
  EXPECT_EQ(OMRestTree(object(R"({"user": {"gender": "1"}})")).levelStr(), QStringLiteral("树爸爸"));
}

TEST(OMRestTree, PlantingParameters) {
  // The block id is set by hand because this JSON has no block to take it from. In the parameters
  // the kind is renamed from resource_type to post_resource_type.
  OMRestTree textOnly(object(R"({"title": "一个六字标题", "content": "正文", "resource_type": 0})"));
  textOnly.setOwner_block_id(QJsonValue(7));
  EXPECT_EQ(
      textOnly.toApiParam(),
      (QJsonObject{{"title", "一个六字标题"}, {"owner_block_id", 7}, {"content", "正文"}, {"post_resource_type", 0}}));
  // Fields that were not set are left out altogether, not sent as null. Comparing the whole object
  // proves that no extra key slips in.
  EXPECT_EQ(OMRestTree(object(R"({"content": "c"})")).toApiParam(), (QJsonObject{{"content", "c"}}));

  const auto three = OMRestTree::initWithDictionary(fullTree());
  const QJsonObject params = three->toApiParam().value();
  // The lists are sent as strings holding JSON text, and position i in each describes the same
  // photo. A photo without a path must therefore be dropped from all of them: the widths are
  // [640,480], without the 100 of the second photo.
  EXPECT_EQ(params.value("image_widths"), QJsonValue("[640,480]"));
  EXPECT_EQ(params.value("image_heights"), QJsonValue("[480,640]"));
  EXPECT_EQ(params.value("image_hosts"), QJsonValue(R"(["h","h"])"));
  EXPECT_EQ(params.value("image_paths"), QJsonValue(R"(["a.jpg","c.jpg"])"));
  EXPECT_EQ(params.value("post_resource_type"), QJsonValue(2));
  // The singular keys such as image_path belong to kind 1 and the plural ones to kind 2; a request
  // for several photos must not carry the singular path.
  EXPECT_FALSE(params.contains("image_path"));

  OMRestTree one(object(R"({"title": "t", "resource_type": 1,
                            "resource": {"host": "h", "path": "p", "width": 3, "height": 4}})"));
  EXPECT_EQ(one.toApiParam()->value("image_path"), QJsonValue("p"));
  EXPECT_EQ(one.toApiParam()->value("image_width"), QJsonValue(3));
  // A one-photo tree whose photo has no key, or no photo, cannot be planted.
  EXPECT_FALSE(OMRestTree(object(R"({"resource_type": 1, "resource": {"host": "h"}})")).toApiParam());
  EXPECT_FALSE(OMRestTree(object(R"({"resource_type": 1})")).toApiParam());
}

// Equal JSON alone would also be true of a copy that shares its parts. The pointer checks, and
// renaming the copy's block while the original keeps its name, show that the parts are duplicated.
TEST(OMRestTree, CopiesAreCompleteAndOwnTheirParts) {
  const auto tree = OMRestTree::initWithDictionary(fullTree());
  const auto copy = tree->copy();
  EXPECT_EQ(copy->toJSONObject(), tree->toJSONObject());
  EXPECT_EQ(copy->summary(), QJsonValue("摘要"));
  EXPECT_TRUE(copy->isCollected());
  EXPECT_EQ(copy->owner_block_id(), QJsonValue(7));
  ASSERT_EQ(copy->resource().size(), 3U);
  EXPECT_NE(copy->resource()[0], tree->resource()[0]);
  EXPECT_NE(copy->user(), tree->user());
  copy->block()->setName(QJsonValue("别的"));
  EXPECT_EQ(tree->block()->name(), QJsonValue("恋爱"));

  const auto first = tree->toFirstBud();
  // The first bud stands for the tree itself in the list of buds: level -1, the tree's id 31 as
  // to_post_id, and the tree's owner. Its photos are copies too, so changing them leaves the tree
  // alone.
  EXPECT_EQ(first->level(), QJsonValue(-1));
  EXPECT_EQ(first->to_post_id(), QJsonValue(31));
  EXPECT_EQ(first->resource().size(), 3U);
  EXPECT_NE(first->resource()[0], tree->resource()[0]);
  EXPECT_EQ(first->owner_user_id(), QJsonValue(501));
}

TEST(OMRestGrove, ReadsLatestTreeAndCopiesIt) {
  const auto grove = OMRestGrove::initWithDictionary(
      object(R"({"id": 7, "name": "n", "latest_post": {"id": 9, "title": "最新的树"}})"));
  // Both pointers are checked in one assertion, grove first, since latest_post() is called through
  // it.
  ASSERT_TRUE(grove && grove->latest_post());
  EXPECT_EQ(grove->latest_post()->title(), QJsonValue("最新的树"));
  const auto copy = grove->copy();
  ASSERT_TRUE(copy->latest_post());
  EXPECT_NE(copy->latest_post(), grove->latest_post());
  EXPECT_EQ(copy->latest_post()->id(), QJsonValue(9));
  EXPECT_FALSE(grove->getURL().has_value());  // no picture: the placeholder stays
  EXPECT_EQ(OMRestGrove::defaultIcon(), QStringLiteral("community_grove_icon_default"));
  EXPECT_FALSE(OMRestGrove::initWithDictionary(QJsonValue("7")));
}

TEST(OMRestImage, AddressesDictionariesAndArchive) {
  // A host without a path gives no address rather than a partial one.
  EXPECT_FALSE(OMRestResource(object(R"({"host": "h"})")).getURL().has_value());
  EXPECT_EQ(OMRestResource(object(R"({"host": "h", "path": "k/1.jpg"})")).getURL(), QUrl("http://h/k/1.jpg"));
  EXPECT_EQ(OMRestResource(QJsonValue()).toDictionary(), QJsonObject());
  EXPECT_FALSE(OMRestImage::initWithDictionary(QJsonValue()));
  // The dictionary holds just the known fields that have a value: "other" is dropped, and the
  // missing host and height do not appear as nulls.
  EXPECT_EQ(OMRestImage(object(R"({"path": "p", "width": 2, "other": 1})")).toDictionary(),
            (QJsonObject{{"path", "p"}, {"width", 2}}));

  // All seven fields are filled so that the archive has something to lose in each of them.
  OMRestAvatar avatar(object(R"({"id": 4, "host": "h", "path": "p", "localPath": "/tmp/a.jpg",
                                 "height": 40, "width": 30, "assetPath": "assets-library://1"})"));
  std::optional<fnd::Error> error;
  const auto back = fnd::KeyedUnarchiver::unarchiveObjectWithData<OMRestAvatar>(
      fnd::KeyedArchiver::archivedDataWithRootObject(avatar), &error);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->toDictionary(), avatar.toDictionary());
  // The size check matters because the line above compares two outputs of the same method. If
  // toDictionary skipped a field, both sides would miss it and still be equal; 7 is the number of
  // members in the JSON.
  EXPECT_EQ(back->toDictionary().size(), 7);
  EXPECT_EQ(avatar.copy()->toDictionary(), avatar.toDictionary());
}

TEST(OMRestBud, FloorLabelsAndColours) {
  struct Case {
    qint64 level;
    QString label;
    bool authorColour;
  };
  // Levels 1 to 3 have words of their own. Multiples of 100 are the author's: the label shows
  // level / 100, so 200 gives 2 and -200 gives -2, while 100 shows no number. The sampled levels
  // 20, 40 and 120 get a seedling in front, and 4 and -1 are plain. Zero counts as a multiple of
  // 100 and so reads as the author's with number 0.
  const Case cases[] = {
      {1, QStringLiteral("浇水"), false},
      {2, QStringLiteral("施肥"), false},
      {3, QStringLiteral("阳光"), false},
      {4, QStringLiteral("4号芽"), false},
      {20, kSeedling + QStringLiteral("20号芽"), false},
      {40, kSeedling + QStringLiteral("40号芽"), false},
      {100, kEvergreen + QStringLiteral("树宝宝"), true},
      {120, kSeedling + QStringLiteral("120号芽"), false},
      {200, kEvergreen + QStringLiteral("树宝宝2号"), true},
      {-1, QStringLiteral("-1号芽"), false},
      {0, kEvergreen + QStringLiteral("树宝宝0号"), true},
      {-200, kEvergreen + QStringLiteral("树宝宝-2号"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    OMRestBud bud(QJsonObject{{"level", c.level}, {"user", QJsonObject{{"gender", 1}}}});
    EXPECT_EQ(bud.levelStr(), c.label);
    // The bud's user has gender 1 in each case, so an author's level is expected in the male
    // colour, and other levels in the neutral one regardless of gender.
    EXPECT_EQ(bud.levelColor(),
              c.authorColour ? QStringLiteral("kBoyColor") : QStringLiteral("kOMTextSubContentColor"));
  }
}

// An author's avatar is the text "http://host/path" parsed whole, whatever its parts hold; the name joins the halves
// as they are.
TEST(OMRestUser, AvatarAddressAndFullName) {
  struct Case {
    QJsonValue host;
    QJsonValue path;
    std::optional<QString> address;
  };
  const Case cases[] = {
      {"a.host", "av.png", "http://a.host/av.png"},
      {"A.Host", "p.png", "http://A.Host/p.png"},
      {"a.host", "./d/../u@x:y/p.png", "http://a.host/./d/../u@x:y/p.png"},
      {"a.host", "dir/a b.png", "http://a.host/dir/a b.png"},
      {"a.host", "p%41%zz.png", "http://a.host/p%41%zz.png"},
      {"a.host", "p.png?x=1#top", "http://a.host/p.png?x=1#top"},
      {"a.host:8080", "../p.png", "http://a.host:8080/../p.png"},
      {QString::fromUtf8("媒体.example"), QString::fromUtf8("头像.png"), QString::fromUtf8("http://媒体.example/头像.png")},
      {12, 34.5, "http://12/34.5"},
      {"", "p.png", "http:///p.png"},
      {"%1", "%2", "http://%1/%2"},
      {QJsonValue::Null, "p.png", std::nullopt},
      {"a.host", QJsonValue::Undefined, std::nullopt},
      {true, "p.png", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address.value_or("none").toStdString());
    QJsonObject avatar;
    // Undefined in the table means that the key is left out, while Null is inserted as a real
    // null. The two are different inputs and both must end without an address.
    if (!c.host.isUndefined()) avatar.insert("host", c.host);
    if (!c.path.isUndefined()) avatar.insert("path", c.path);
    const OMRestUser user(QJsonObject{{"avatar", avatar}});
    EXPECT_EQ(user.avatarURL(), c.address ? std::optional<QUrl>(QUrl(*c.address)) : std::nullopt);
  }
  // Crossed placeholders: substituting one half into the other would change the order or repeat a
  // part.
  EXPECT_EQ(OMRestUser(QJsonObject{{"pre", "%2"}, {"suf", "%1"}}).fullUsername(), QStringLiteral("%2·%1"));
  // Unlike the address, the name does not convert numbers: the 3 counts as no prefix, and the dot
  // stays.
  EXPECT_EQ(OMRestUser(QJsonObject{{"pre", 3}, {"suf", "b"}}).fullUsername(), QStringLiteral("·b"));
}

TEST(OMRestBud, SubBudsBelongToTheirBud) {
  const auto bud =
      OMRestBud::initWithDictionary(object(R"({"id": 70, "content": "芽", "hot_mark": "kOMRestBudHotMark_Top",
      "user": {"id": 5, "tarno_lover_id": 6},
      "sub_comments": [{"id": 1, "content": "a", "user": {"id": 8}}, {"id": 2, "to_sub_comment_id": 1}]})"));
  ASSERT_EQ(bud->sub_comments().size(), 2U);
  for (const auto& sub : bud->sub_comments()) {
    // The sub-buds' JSON has no to_comment_id; the parent bud hands them its own id, 70. An
    // explicit id in to_sub_comment_id is a different link, to another sub-bud.
    EXPECT_EQ(sub->to_comment_id(), QJsonValue(70));
    // The entity kinds checked in these tests are 1 for a tree, 2 for a bud and 3 for a sub-bud.
    EXPECT_EQ(sub->entity_resource_type(), 3U);
  }
  EXPECT_EQ(bud->sub_comments()[0]->owner_user_id(), QJsonValue(8));
  EXPECT_EQ(bud->hot_mark(), QJsonValue(kOMRestBudHotMark_Top));
  EXPECT_EQ(bud->owner_lover_id(), QJsonValue(6));
  EXPECT_EQ(bud->entity_resource_type(), 2U);
  // A single object where the list belongs is not treated as a list of one.
  EXPECT_TRUE(OMRestBud(object(R"({"sub_comments": {"id": 1}})")).sub_comments().empty());

  // A sub-bud built on its own has no parent to take an id from, so to_comment_id stays undefined
  // and is left out of the request. The zero in to_sub_comment_id is a value that was set, so it
  // is sent.
  const OMRestSubBud alone(object(R"({"id": 3, "content": "c", "to_sub_comment_id": 0})"));
  EXPECT_TRUE(alone.to_comment_id().isUndefined());
  EXPECT_EQ(alone.toApiParam(), (QJsonObject{{"content", "c"}, {"to_sub_comment_id", 0}}));
}

TEST(OMRestBud, SendingParameters) {
  // at_lover appears in the parameters as 0 even though the JSON does not mention it, unlike the
  // fields that are omitted when missing.
  OMRestBud text(object(R"({"to_post_id": 31, "content": "hi", "resource_type": 0})"));
  EXPECT_EQ(text.toApiParam(),
            (QJsonObject{{"to_post_id", 31}, {"content", "hi"}, {"comment_resource_type", 0}, {"at_lover", 0}}));
  text.setAt_lover(1);
  EXPECT_EQ(text.toApiParam()->value("at_lover"), QJsonValue(1));
  // Same rule as for trees: one photo without a path gives no parameters at all, so the result
  // must be checked before use.
  OMRestBud onePhoto(object(R"({"resource_type": 1, "resource": {"host": "h"}})"));
  EXPECT_FALSE(onePhoto.toApiParam());
  // The kind decides the form, not the number of photos: kind 2 with a single photo still sends a
  // list of one.
  OMRestBud two(
      object(R"({"resource_type": 2, "resource": {"images": [{"host": "h", "path": "p", "width": 1, "height": 2}]}})"));
  EXPECT_EQ(two.toApiParam()->value("image_paths"), QJsonValue(R"(["p"])"));
}

TEST(OMRestBud, CopiesKeepScreenStateAndDropWeakLinks) {
  auto bud = OMRestBud::initWithDictionary(object(R"({"id": 1, "praise_count": 7, "resource_type": 1,
      "resource": {"path": "p"}, "sub_comments": [{"id": 2}], "user": {"id": 3}})"));
  // These three values are set by hand rather than read from the JSON above, so a copy made only
  // from that JSON would lose them. The order set here is read back through layoutSection().
  bud->setPraised(true);
  bud->setAt_lover(1);
  bud->setOrder(4);
  const auto copy = bud->copy();
  EXPECT_EQ(copy->praise_count(), QJsonValue(7));
  EXPECT_TRUE(copy->praised());
  EXPECT_EQ(copy->at_lover(), 1);
  EXPECT_EQ(copy->layoutSection(), 4);
  ASSERT_EQ(copy->sub_comments().size(), 1U);
  EXPECT_NE(copy->sub_comments()[0], bud->sub_comments()[0]);
  EXPECT_NE(copy->resource()[0], bud->resource()[0]);
  EXPECT_NE(copy->user(), bud->user());

  auto answered = std::make_shared<OMRestSubBud>(object(R"({"id": 9})"));
  auto sub = std::make_shared<OMRestSubBud>(object(R"({"id": 10, "to_sub_comment_id": 9, "user": {"id": 3}})"));
  // answered stays alive while the copy is made. An empty link in the copy therefore shows that
  // copying drops it, not that the target had already gone.
  sub->setTo_sub_comment(answered);
  sub->setPost_owner_lover_id(QJsonValue(12));
  const auto subCopy = sub->copy();
  EXPECT_FALSE(subCopy->to_sub_comment());
  EXPECT_EQ(subCopy->post_owner_lover_id(), QJsonValue(12));
  EXPECT_NE(subCopy->user(), sub->user());
  // This releases the only shared pointer to the answered sub-bud, so the weak link in sub must
  // now read as empty.
  answered.reset();
  EXPECT_FALSE(sub->to_sub_comment());  // kept weakly: the list owns it
}

TEST(OMRestGeneralBud, AuthorIsTheSignedInUser) {
  auto me = std::make_shared<OMRestUser>(object(R"({"id": 42, "tarno_lover_id": 43, "gender": 2})"));
  // The JSON names user 99, but the user passed in wins, and both owner ids are taken from that
  // user. to_comment_id makes this a sub-bud, kind 3; the second object has none and is a bud,
  // kind 2.
  const auto sub = OMRestGeneralBud::initWithDictionary(
      object(R"({"id": 1, "to_comment_id": 57, "target": "原文", "user": {"id": 99}, "resource_type": 2})"), me);
  EXPECT_EQ(sub->entity_resource_type(), 3U);
  EXPECT_EQ(sub->owner_user_id(), QJsonValue(42));
  EXPECT_EQ(sub->owner_lover_id(), QJsonValue(43));
  // The bud keeps its own copy of the user, so later changes to the caller's object do not reach
  // it.
  EXPECT_NE(sub->user(), me);
  // No resource is given at all; resource_type 2 is enough for hasImage.
  EXPECT_TRUE(sub->hasImage());
  const auto bud = OMRestGeneralBud::initWithDictionary(object(R"({"id": 2})"), me);
  EXPECT_EQ(bud->entity_resource_type(), 2U);
  EXPECT_EQ(bud->copy()->user()->id(), QJsonValue(42));
  EXPECT_FALSE(OMRestGeneralBud::initWithDictionary(QJsonValue(), me));
}

TEST(OMSmallModels, BannerRankScoreAndCoupleNames) {
  const auto banner = OMRestBanner::initWithDictionary(
      object(R"({"image_host": "b.host", "image_path": "b.png", "url": "omeladao://open?post_id=3"})"));
  EXPECT_EQ(banner->getURL(), QUrl("http://b.host/b.png"));
  // The post_id inside the jump address is not picked out. The banner's post_id comes from a
  // nested "post" object, as the banner with id 5 shows.
  EXPECT_TRUE(banner->post_id().isUndefined());
  EXPECT_EQ(banner->jump_url(), QJsonValue("omeladao://open?post_id=3"));
  EXPECT_EQ(OMRestBanner(object(R"({"post": {"id": 5}})")).post_id(), QJsonValue(5));
  EXPECT_FALSE(OMRestBanner(object(R"({"image_host": "h"})")).getURL().has_value());

  struct Rank {
    const char* json;
    bool url;
    bool male;
  };
  // Gender 1 alone gives the male picture and colour; 2, 0 and a missing gender all give the
  // female ones. A missing avatar_path is enough to leave the rank without an address.
  const Rank ranks[] = {{R"({"gender": 1, "avatar_host": "h", "avatar_path": "p"})", true, true},
                        {R"({"gender": 2, "avatar_host": "", "avatar_path": "p"})", false, false},
                        {R"({"gender": 0, "avatar_host": "h"})", false, false},
                        {R"({})", false, false}};
  for (const Rank& r : ranks) {
    SCOPED_TRACE(r.json);
    const OMRestRankModel rank(object(r.json));
    EXPECT_EQ(rank.getURL().has_value(), r.url);
    EXPECT_EQ(rank.defaultHeadImage(),
              r.male ? QStringLiteral("kCommonBoyDefaultHeadImage") : QStringLiteral("kCommonGirlDefaultHeadImage"));
    EXPECT_EQ(rank.userTextColor(), r.male ? QStringLiteral("kBoyColor") : QStringLiteral("kGirlColor"));
  }
  const auto rank = OMRestRankModel::initWithDictionary(
      object(R"({"user_id": 1, "full_username": "甜·心", "order": 2, "order_str": "2", "total_credit": 90})"));
  EXPECT_EQ(rank->copy()->toJSONObject(), rank->toJSONObject());

  const OMRestScore score(
      object(R"({"block": {"id": 7, "name": "恋爱"}, "month_credit": 12, "month_lover_credit": 3})"));
  EXPECT_EQ(score.block()->name(), QJsonValue("恋爱"));
  EXPECT_EQ(score.month_lover_credit(), QJsonValue(3));
  // A null value still constructs a score, but one without a block, so block() must be checked
  // before it is dereferenced.
  EXPECT_FALSE(OMRestScore(QJsonValue()).block());

  // The prefix is left out on purpose: it reads as an empty text, and the full name keeps its dot,
  // "·男", instead of dropping the separator.
  const OMRestLover couple(object(R"({"male_postfix": "男", "female_postfix": "女"})"));
  EXPECT_EQ(couple.prefixText(), QString(""));
  EXPECT_EQ(couple.maleFullname(), QStringLiteral("·男"));
  EXPECT_EQ(OMRestLover(object(R"({"prefix": "甜", "female_postfix": "女"})")).femaleFullname(),
            QStringLiteral("甜·女"));
  std::optional<fnd::Error> error;
  const auto back = fnd::KeyedUnarchiver::unarchiveObjectWithData<OMRestLover>(
      fnd::KeyedArchiver::archivedDataWithRootObject(couple), &error);
  ASSERT_TRUE(back);
  // The missing prefix must survive the archive as well, so the name is checked after the round
  // trip in the same form as before.
  EXPECT_EQ(back->maleFullname(), QStringLiteral("·男"));
}

TEST(OMContentSortManager, OneManagerWithItsStartingModes) {
  const auto sort = OMContentSortManager::shareInstance();
  EXPECT_EQ(sort, OMContentSortManager::shareInstance());
  EXPECT_EQ(sort->groveSortType(), 1);
  // The two tree modes are bit flags and can be combined; together they give 3.
  sort->setTreeSortType(OMContentSortManager::kTreeSortOwnerOnly | OMContentSortManager::kTreeSortNewestFirst);
  EXPECT_EQ(sort->treeSortType(), 3);
  // The instance outlives this test, so the combined mode is cleared for whatever runs next in the
  // same process.
  sort->setTreeSortType(0);
}

}  // namespace

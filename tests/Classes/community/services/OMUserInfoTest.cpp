/*
 * Exercises the community user and its counts as the shared OMUserInfo holds them: the archive on
 * disk, the profile fetch, the refusal of unusable users, and the names, hash and copy of
 * OMRestUser. The shared object and the archive file outlive a test, so the fixture empties both
 * before its observer starts writing notifications to posted_ in order of arrival. Users are built
 * from JSON by userOf, put in or fetched through the shared object, and read back from it. The
 * couple, the community service and the toasts come from CommunityRoad, whose SetUp therefore runs
 * first.
 */
#include "Classes/community/services/OMUserInfo.h"
#include "Classes/shell/helpers/KRRefreshNames.h"
#include "Classes/shell/helpers/NSNotification+KRNotification.h"
#include "Classes/shell/services/Tools.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "tests/standin/community/CommunityRoad.h"

#include <QCryptographicHash>
#include <QFile>

namespace {

// Works the hash out apart from OMRestUser, over the UTF-8 bytes and as lower-case hex, so
// NamesValidityAndHash can nest two calls and compare plain text.
QString sha1(const QString& text) {
  return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex());
}

}  // namespace

class CommunityUser : public CommunityRoad {
 protected:
  void SetUp() override {
    CommunityRoad::SetUp();
    info_ = OMUserInfo::shareInfo();
    // User and counts are held apart, so both are dropped; the file goes too, or unarchiveFromDisk
    // could bring back the user an earlier test archived.
    info_->setUser(nullptr);
    info_->setStats(nullptr);
    QFile::remove(OMUserInfo::archivePath());
    // An entry reads "name|operation", with -1 where the notification carries no operation. The
    // block captures this fixture, so it must be removed before the fixture is destroyed.
    observer_ = fnd::NotificationCenter::defaultCenter().addObserver(QString(), [this](const fnd::Notification& n) {
      if (n.name().startsWith(QLatin1String("com.norvale.omela."))) {
        posted_.append(n.name() + QLatin1Char('|') +
                       QString::number(NSNotification_KRNotification::operation(n).value_or(-1)));
      }
    });
  }
  void TearDown() override {
    // Removed before the user is dropped, so nothing posted during the teardown reaches posted_.
    fnd::NotificationCenter::defaultCenter().removeObserver(observer_);
    info_->setUser(nullptr);
    info_->setStats(nullptr);
    CommunityRoad::TearDown();
  }

  // The couple goes in under tarno_lover_id, which the archive is matched against. An Undefined
  // gender leaves the key out of the JSON altogether. The default id 42 marks the archived user;
  // tests that hold another user in memory give it an id such as 7 or 9.
  std::shared_ptr<OMRestUser> userOf(qint64 lovers, const QJsonValue& gender, qint64 id = 42) {
    QJsonObject d{{"id", id}, {"pre", "青禾"}, {"suf", "阿树"}, {"tarno_lover_id", lovers}};
    if (!gender.isUndefined()) {
      d.insert("gender", gender);
    }
    return std::make_shared<OMRestUser>(d);
  }

  std::shared_ptr<OMUserInfo> info_;
  fnd::NotificationCenter::ObserverId observer_{};
  QStringList posted_;
};

// A case prepares the file, then a different user (id 7) is put in memory. A read that succeeds
// has to replace 7 with 42 and bring the counts; a refused one has to leave the very same object
// in place and add no counts.
TEST_F(CommunityUser, TheArchiveLoadsOnlyWhenWholeAndOfThisPartner) {
  struct Case {
    const char* name;
    std::function<void()> prepare;  // leaves the file as the case needs it
    bool loads;
  };
  // Archives through the program's own code, so the damaged cases start from a whole file. It
  // leaves user 42 in memory, which is why the loop sets the held user after prepare(). A failed
  // ASSERT in here ends the lambda and not the test.
  const auto write = [this](qint64 lovers, const QJsonValue& gender) {
    auto info = OMUserInfo::shareInfo();
    info->setUser(userOf(lovers, gender));
    info->setStats(OMRestStatInfo::fromJSON(
        QJsonObject{{"post_count", 3}, {"comment_count", 4}, {"collection_count", 5}, {"credit", 60}}));
    ASSERT_TRUE(info->archiveToDisk());
  };
  const auto patch = [](const std::function<void(QByteArray&)>& change) {
    QFile file(OMUserInfo::archivePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    file.close();
    change(bytes);
    ASSERT_TRUE(
        fnd::FileManager::writeAtomically(OMUserInfo::archivePath(), bytes, fnd::FileManager::Protection::OwnerOnly));
  };
  // The signed-in partner is gender 1 of couple_.loversId, and the archive has to agree on both:
  // loversId + 1000 fails on the couple, gender 2 on the partner, and a missing gender is refused
  // as well.
  const Case cases[] = {
      {"absent", [] {}, false},
      {"valid", [&] { write(couple_.loversId, 1); }, true},
      {"damaged",
       [&] {
         write(couple_.loversId, 1);
         // An XOR with a non-zero value is certain to change the byte while the length stays the
         // same, so this case differs from the cut one.
         patch([](QByteArray& b) { b[b.size() - 3] = static_cast<char>(b[b.size() - 3] ^ 0x5a); });
       },
       false},
      {"cut short",
       [&] {
         write(couple_.loversId, 1);
         patch([](QByteArray& b) { b.truncate(b.size() / 2); });
       },
       false},
      {"an older archive format",
       [&] {
         write(couple_.loversId, 1);
         patch([](QByteArray& b) { b[5] = 0; });
       },
       false},
      {"an old archive whose user had no gender", [&] { write(couple_.loversId, QJsonValue::Undefined); }, false},
      {"another couple", [&] { write(couple_.loversId + 1000, 1); }, false},
      {"the other partner of this couple", [&] { write(couple_.loversId, 2); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(OMUserInfo::archivePath());
    c.prepare();
    // What is held before the read stays unless the archive is taken.
    const auto held = userOf(couple_.loversId, 1, 7);
    info_->setUser(held);
    info_->setStats(nullptr);
    EXPECT_EQ(info_->unarchiveFromDisk(), c.loads);
    if (c.loads) {
      ASSERT_TRUE(info_->user());
      EXPECT_EQ(info_->user()->id().toInteger(), 42);
      EXPECT_EQ(info_->fullUsername(), "青禾·阿树");
      ASSERT_TRUE(info_->stats());
      EXPECT_EQ(info_->stats()->credit().toInteger(), 60);
      // bud_count reads the comment_count key, hence the 4 written above.
      EXPECT_EQ(info_->stats()->bud_count().toInteger(), 4);
    } else {
      EXPECT_EQ(info_->user(), held);
      EXPECT_FALSE(info_->stats());
    }
  }
  // The last case wrote its file with archiveToDisk and did not patch it, so these are the
  // permissions the program itself gives.
  EXPECT_EQ(QFile::permissions(OMUserInfo::archivePath()) & (QFile::ReadGroup | QFile::ReadOther), 0);
}

// With the couple signed in, a valid user is there after clear(), matching the archive just
// written. Once the lover is gone the same call leaves no user, although the file is still on
// disk: clear() does not delete it.
TEST_F(CommunityUser, ClearForgetsAndReloadsOnlyWhatStillMatches) {
  info_->setUser(userOf(couple_.loversId, 1));
  ASSERT_TRUE(info_->archiveToDisk());
  info_->clear();
  EXPECT_TRUE(info_->isValidity());  // the same partner is still signed in
  KRUserInfo::shareInfo()->setLover(nullptr);
  info_->clear();
  EXPECT_FALSE(info_->user());
  EXPECT_TRUE(QFile::exists(OMUserInfo::archivePath()));
}

TEST_F(CommunityUser, TheProfileFetchReplacesUserAndCountsAndArchivesThem) {
  const qint64 id = seedCommunityUser(QStringLiteral("青禾"), QStringLiteral("阿树"));
  OMUserInfo::refreshInfoFromNetWork();
  // The wait ends on the user alone. The counts and both notifications are checked without waiting
  // again, so they must have come by then, the main refresh before the profile one.
  ASSERT_TRUE(runUntil([&] { return info_->isValidity(); }, 10));
  EXPECT_EQ(info_->user()->id().toInteger(), id);
  EXPECT_EQ(info_->fullUsername(), "青禾·阿树");
  EXPECT_EQ(info_->gender(), 1);
  ASSERT_TRUE(info_->stats());
  EXPECT_EQ(info_->stats()->tree_count().toInteger(), 0);
  EXPECT_EQ(posted_, (QStringList{kOMRefreshMainNotification + "|4", kOMRefreshProfileNotification + "|4"}));
  // Dropping the user in memory means the id below can come from nowhere but the file the fetch
  // wrote; the test does not archive anything itself.
  info_->setUser(nullptr);
  EXPECT_TRUE(info_->unarchiveFromDisk());
  EXPECT_EQ(info_->user()->id().toInteger(), id);
}

TEST_F(CommunityUser, AFailedFetchKeepsTheUserAndOnlyNoCommunityUserIsSilent) {
  const auto held = userOf(couple_.loversId, 1, 9);
  info_->setUser(held);
  // No community user yet: the service's 30001 is claimed.
  OMUserInfo::refreshInfoFromNetWork();
  ASSERT_TRUE(runUntil([&] { return !community_->service().calls().empty(); }, 10));
  // The service records the call before the reply has been dealt with, and a silent outcome gives
  // nothing to wait for, so the loop simply runs a little longer.
  runUntil([] { return false; }, 0.3);
  EXPECT_EQ(info_->user(), held);
  EXPECT_TRUE(toastTexts().isEmpty());

  // A 200 that says no is a failure: nothing is emptied, the central handler speaks.
  seedCommunityUser();
  // 30010 differs from the 30001 claimed above, so this refusal does reach the toast.
  community_->service().injectFault(
      standin::Fault::retWithNullData(QStringLiteral("/api/v3/user/profile/"), 30010, QStringLiteral("稍后再试")));
  OMUserInfo::refreshInfoFromNetWork();
  ASSERT_TRUE(runUntil([&] { return !toastTexts().isEmpty(); }, 10));
  EXPECT_EQ(info_->user(), held);
  EXPECT_FALSE(QFile::exists(OMUserInfo::archivePath()));
  EXPECT_TRUE(posted_.isEmpty());
}

// Unlike setUser, which stores what it is given, takeUser wants a usable id: a null JSON value and
// an id of 0 are both turned down and the held object stays.
TEST_F(CommunityUser, AUserWithoutIdIsRefusedAndOneWithoutGenderTakesTheCouplesGender) {
  const auto held = userOf(couple_.loversId, 1, 9);
  info_->setUser(held);
  EXPECT_FALSE(info_->takeUser(std::make_shared<OMRestUser>(QJsonValue(QJsonValue::Null))));
  EXPECT_FALSE(info_->takeUser(userOf(couple_.loversId, 1, 0)));
  EXPECT_EQ(info_->user(), held);
  ASSERT_TRUE(info_->takeUser(userOf(couple_.loversId, QJsonValue::Undefined, 11)));
  EXPECT_EQ(info_->user()->gender().toInteger(), 1);
  ASSERT_TRUE(info_->archiveToDisk());
  info_->setUser(nullptr);
  // Loads because takeUser filled in gender 1 before archiving; an archive without a gender is
  // refused.
  EXPECT_TRUE(info_->unarchiveFromDisk());
}

TEST_F(CommunityUser, NamesValidityAndHash) {
  struct Name {
    QJsonObject json;
    QString full;
    bool valid;
  };
  // The dot stays when a half of the name is missing. An id counts as text too ("4"), but it has
  // to be above zero: 0, -2 and no id at all are invalid.
  const Name names[] = {
      {{{"id", 3}, {"pre", "青禾"}, {"suf", "阿树"}}, "青禾·阿树", true},
      {{{"id", "4"}, {"pre", "青禾"}}, "青禾·", true},
      {{{"id", 0}, {"suf", "阿树"}}, "·阿树", false},
      {{{"id", -2}}, "·", false},
      {{{"pre", QJsonValue::Null}}, "·", false},
  };
  for (const auto& n : names) {
    info_->setUser(std::make_shared<OMRestUser>(n.json));
    EXPECT_EQ(info_->fullUsername(), n.full);
    EXPECT_EQ(info_->isValidity(), n.valid);
  }
  info_->setUser(nullptr);
  EXPECT_FALSE(info_->isValidity());
  // Without a community user the gender falls back to the one of the signed-in partner.
  EXPECT_EQ(info_->gender(), KRUserInfo::shareInfo()->gender());

  const OMRestUser user(QJsonObject{{"id", 12345}});
  // The hash covers the id as decimal text followed by the hex hash of a fixed word, so the number
  // 12345 and the text "12345" give the same result.
  EXPECT_EQ(user.hashID(), sha1("12345" + sha1("triveldon")));
  EXPECT_EQ(user.hashID(), OMRestUser(QJsonObject{{"id", "12345"}}).hashID());
  // Upload names carry it while the user has an id, the device's hash otherwise.
  info_->setUser(std::make_shared<OMRestUser>(QJsonObject{{"id", 12345}}));
  EXPECT_TRUE(Tools::getOMResourceNameWith(1, 0).startsWith("image_" + user.hashID()));
  info_->setUser(std::make_shared<OMRestUser>(QJsonObject{{"pre", "a"}}));
  EXPECT_FALSE(Tools::getOMResourceNameWith(1, 0).contains(user.hashID()));
  // Gender 1 is male; 2, 0 and none all read as female.
  EXPECT_TRUE(OMRestUser(QJsonObject{{"gender", 1}}).isMale());
  for (const QJsonValue& g : {QJsonValue(2), QJsonValue(0), QJsonValue(QJsonValue::Undefined)}) {
    QJsonObject d;
    if (!g.isUndefined()) {
      d.insert("gender", g);
    }
    EXPECT_FALSE(OMRestUser(d).isMale());
  }
  // A copy carries every field.
  const OMRestUser full(QJsonObject{{"id", 5},
                                    {"gender", 2},
                                    {"pre", "a"},
                                    {"suf", "b"},
                                    {"tarno_lover_id", 8},
                                    {"avatar", QJsonObject{{"host", "h.example"}, {"path", "p.jpg"}}}});
  const auto copy = std::static_pointer_cast<OMRestUser>(full.copyWithZone());
  for (const auto& [a, b] : {std::pair{copy->id(), full.id()},
                             {copy->gender(), full.gender()},
                             {copy->prefix(), full.prefix()},
                             {copy->suffix(), full.suffix()},
                             {copy->tarno_lover_id(), full.tarno_lover_id()},
                             {copy->avatar(), full.avatar()}}) {
    EXPECT_EQ(a, b);
  }
  EXPECT_EQ(copy->avatarURL(), QUrl("http://h.example/p.jpg"));
}

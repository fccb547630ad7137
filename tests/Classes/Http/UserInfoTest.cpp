#include "Classes/Model/KRUserInfo.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/TimeZone.h"
#include "tests/support/TestCase.h"

#include <QFile>
#include <QJsonDocument>
#include <QFileInfo>

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

QFileDevice::Permissions modeOf(const QString& path) {
  // Only the owner/group/other bits that a mode shows.
  return QFile::permissions(path) & (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                     QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                     QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
}

std::shared_ptr<KRUserInfo> filledAccount() {
  auto info = std::make_shared<KRUserInfo>();
  info->setMe(std::make_shared<KRRestUser>(
      QJsonObject{{"id", 11}, {"email", "a@korrin.test"}, {"gender", 2}, {"nickname", "小美"}}));
  info->setOther(std::make_shared<KRRestUser>(QJsonObject{{"id", 12}, {"gender", 1}}));
  info->setLover(std::make_shared<KRRestLover>(QJsonObject{{"id", 5}, {"fell_in_love_date", "2023-11-01"}}));
  info->setAccess_token(QStringLiteral("tok-access"));
  info->setRefresh_token(QStringLiteral("tok-refresh"));
  info->setPasscode(QStringLiteral("1234"));
  info->setPassword(QStringLiteral("5f4dcc3b5aa765d61d8327deb882cf99"));
  info->setUser_settings(QStringLiteral("{\"passcode\":\"1234\"}"));
  info->setLover_settings(QStringLiteral("{}"));
  info->setGroup_photo(QStringLiteral("{\"host\":\"img.test\",\"path\":\"a.jpg\"}"));
  info->setDeclaration(QString::fromUtf8(""));
  info->setIm_pwd(QStringLiteral("chat-secret"));
  info->setLover_city(QStringLiteral("上海:上海"));
  info->setLover_location(QStringLiteral("31.2:121.4"));
  info->setMy_city(QStringLiteral("北京:北京"));
  info->setMy_location(QStringLiteral("39.9:116.4"));
  info->setMeWeather(std::make_shared<KRRestWeather>(QJsonObject{{"temp", 3}}));
  info->setWeatherLastUpdateTime(QStringLiteral("1700000000"));
  info->setDevice_token(QStringLiteral("dt"));
  info->setCID(QStringLiteral("cid"));
  info->setPush_user_id(11);
  info->setSessionStatus(KRSessionStatus::SignedIn);
  info->setLastRefreshTokenTime(99);
  return info;
}

}  // namespace

class UserInfoArchive : public korrintest::TestCase {};

TEST_F(UserInfoArchive, RoundTripKeepsEveryArchivedFieldButThePassword) {
  const auto saved = filledAccount();
  ASSERT_TRUE(saved->archiveToDisk());

  auto restored = std::make_shared<KRUserInfo>();
  restored->setPassword(QStringLiteral("typed"));
  ASSERT_TRUE(restored->unarchiveFromDisk());
  ASSERT_TRUE(restored->me());
  EXPECT_EQ(restored->me()->writeJsonFields(), saved->me()->writeJsonFields());
  ASSERT_TRUE(restored->other());
  EXPECT_EQ(restored->other()->writeJsonFields(), saved->other()->writeJsonFields());
  ASSERT_TRUE(restored->lover());
  EXPECT_EQ(restored->lover()->writeJsonFields(), saved->lover()->writeJsonFields());
  EXPECT_EQ(restored->access_token(), saved->access_token());
  EXPECT_EQ(restored->refresh_token(), saved->refresh_token());
  EXPECT_EQ(restored->passcode(), saved->passcode());
  EXPECT_TRUE(restored->password().isNull());
  EXPECT_EQ(restored->user_settings(), saved->user_settings());
  EXPECT_EQ(restored->group_photo(), saved->group_photo());
  EXPECT_FALSE(restored->declaration().isNull());  // the empty text stays a text
  EXPECT_TRUE(restored->declaration().isEmpty());
  EXPECT_EQ(restored->im_pwd(), saved->im_pwd());
  EXPECT_EQ(restored->lover_city(), saved->lover_city());
  EXPECT_EQ(restored->my_location(), saved->my_location());
  ASSERT_TRUE(restored->meWeather());
  EXPECT_EQ(restored->meWeather()->writeJsonFields(), saved->meWeather()->writeJsonFields());
  EXPECT_FALSE(restored->otherWeather());
  EXPECT_EQ(restored->weatherLastUpdateTime(), saved->weatherLastUpdateTime());
  EXPECT_EQ(restored->device_token(), saved->device_token());
  EXPECT_EQ(restored->CID(), saved->CID());
  EXPECT_EQ(restored->push_user_id().toInteger(), 11);
  // Never archived.
  EXPECT_EQ(restored->sessionStatus(), KRSessionStatus::Undecided);
  EXPECT_EQ(restored->lastRefreshTokenTime(), 0);
  EXPECT_TRUE(restored->isValidity());
}

TEST_F(UserInfoArchive, SecretsStayOwnerOnlyAndThePasswordNeverReachesTheDisk) {
  const auto saved = filledAccount();  // mid sign-in: the password is still held
  ASSERT_TRUE(saved->archiveToDisk());
  QFile archive(KRUserInfo::archivePath());
  ASSERT_TRUE(archive.open(QIODevice::ReadOnly));
  const QByteArray bytes = archive.readAll();
  EXPECT_FALSE(bytes.contains(saved->password().toUtf8()));
  EXPECT_TRUE(bytes.contains("password"));  // the key stays in the format
  EXPECT_EQ(modeOf(KRUserInfo::archivePath()), kOwnerOnly);

  // The widget's copy is the same bytes, owner-only as well.
  ASSERT_TRUE(KRUserInfo::appGroupData().has_value());
  EXPECT_EQ(*KRUserInfo::appGroupData(), bytes);
  EXPECT_EQ(modeOf(KRUserInfo::appGroupSuitePath()), kOwnerOnly);
  EXPECT_TRUE(QFileInfo(KRUserInfo::appGroupSuitePath()).fileName().startsWith(KRUserInfo::kAppGroupSuiteName));

  // A second archive replaces the first (written beside it, renamed over it).
  saved->setAccess_token(QStringLiteral("tok-second"));
  ASSERT_TRUE(saved->archiveToDisk());
  auto restored = std::make_shared<KRUserInfo>();
  ASSERT_TRUE(restored->unarchiveFromDisk());
  EXPECT_EQ(restored->access_token(), QStringLiteral("tok-second"));
  EXPECT_EQ(*KRUserInfo::appGroupData(), [] {
    QFile f(KRUserInfo::archivePath());
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }());
}

TEST_F(UserInfoArchive, AMissingOrDamagedArchiveRestoresNothing) {
  auto info = filledAccount();
  EXPECT_FALSE(info->unarchiveFromDisk());  // no file yet
  EXPECT_EQ(info->access_token(), QStringLiteral("tok-access"));

  ASSERT_TRUE(filledAccount()->archiveToDisk());
  QFile archive(KRUserInfo::archivePath());
  ASSERT_TRUE(archive.open(QIODevice::ReadOnly));
  const QByteArray good = archive.readAll();
  archive.close();

  const QByteArray damaged[] = {QByteArray(), QByteArray("not an archive"), good.left(good.size() / 2), [&] {
                                  QByteArray flipped = good;
                                  flipped[flipped.size() - 3] = static_cast<char>(flipped[flipped.size() - 3] ^ 0x5a);
                                  return flipped;
                                }()};
  for (const auto& bytes : damaged) {
    QFile out(KRUserInfo::archivePath());
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(bytes);
    out.close();
    auto target = std::make_shared<KRUserInfo>();
    target->setAccess_token(QStringLiteral("kept"));
    EXPECT_FALSE(target->unarchiveFromDisk());
    EXPECT_EQ(target->access_token(), QStringLiteral("kept"));
  }
}

TEST_F(UserInfoArchive, ClearArchivesAnEmptyAccount) {
  auto info = filledAccount();
  ASSERT_TRUE(info->archiveToDisk());
  info->clear();
  EXPECT_FALSE(info->isValidity());
  EXPECT_EQ(info->sessionStatus(), KRSessionStatus::SignedIn);  // left as it was
  EXPECT_EQ(info->lastRefreshTokenTime(), 99);
  auto restored = std::make_shared<KRUserInfo>();
  EXPECT_TRUE(restored->unarchiveFromDisk());
  EXPECT_FALSE(restored->isValidity());
  EXPECT_TRUE(restored->access_token().isNull());
  EXPECT_FALSE(KRUserInfo::appGroupData()->contains("tok-access"));
}

TEST_F(UserInfoArchive, DescriptionHidesTheFiveSecrets) {
  const QString text = *filledAccount()->description();
  for (const char* secret : {"tok-access", "tok-refresh", "5f4dcc3b5aa765d61d8327deb882cf99", "chat-secret"}) {
    EXPECT_FALSE(text.contains(QLatin1String(secret))) << secret;
  }
  for (const char* field :
       {"access_token: ***", "refresh_token: ***", "passcode: ***", "password: ***", "im_pwd: ***"}) {
    EXPECT_TRUE(text.contains(QLatin1String(field))) << field;
  }
  EXPECT_TRUE(text.contains(QStringLiteral("上海:上海")));
}

TEST_F(UserInfoArchive, DerivedValues) {
  auto info = filledAccount();
  info->setAccess_token(QString::fromUtf8(""));
  EXPECT_TRUE(info->isValidity());  // an empty token text still counts

  struct Lock {
    QString passcode;
    bool valid;
    bool locked;
  };
  for (const auto& c : {Lock{"1234", true, true}, Lock{"123", true, false}, Lock{"", true, false},
                        Lock{QString(), true, false}, Lock{"1234", false, false}}) {
    info->setPasscode(c.passcode);
    info->setLover(c.valid ? std::make_shared<KRRestLover>(QJsonObject{{"id", 5}}) : nullptr);
    EXPECT_EQ(info->shouldBeLocked(), c.locked) << c.passcode.toStdString();
  }

  auto bare = std::make_shared<KRUserInfo>();
  bare->setMe(std::make_shared<KRRestUser>(QJsonObject{{"id", 1}}));
  EXPECT_EQ(bare->gender(), 1);
  EXPECT_EQ(bare->meNickname(), QStringLiteral("他"));
  EXPECT_EQ(bare->otherNickname(), QStringLiteral("她"));
  EXPECT_EQ(bare->defaultHeadImage(), QStringLiteral("common_pic_boyhead"));
  for (int g : {0, 3, 2}) {
    bare->setMe(std::make_shared<KRRestUser>(QJsonObject{{"gender", g}}));
    EXPECT_EQ(bare->gender(), 2);
  }
  EXPECT_EQ(bare->defaultHeadImage(), QStringLiteral("common_pic_girlhead"));

  // The day they got together is day 1 (the clock is 2023-11-14 22:13:20 UTC, 2023-11-15 in Shanghai).
  const fnd::TimeZone previousZone = fnd::TimeZone::current();
  ASSERT_TRUE(fnd::TimeZone::setCurrent(QStringLiteral("Asia/Shanghai")));
  auto couple = std::make_shared<KRUserInfo>();
  couple->setLover(std::make_shared<KRRestLover>(QJsonObject{{"fell_in_love_date", "2023-11-15"}}));
  EXPECT_EQ(couple->loveDay(), 1);
  couple->setLover(std::make_shared<KRRestLover>(QJsonObject{{"fell_in_love_date", "2023-11-06"}}));
  EXPECT_EQ(couple->loveDay(), 10);
  // A couple that has not set its day (a new one), or a day that does not read, is on day 1: never from 1970.
  couple->setLover(nullptr);
  EXPECT_EQ(couple->loveDay(), 1);
  for (const QJsonObject& lover : {QJsonObject{}, QJsonObject{{"fell_in_love_date", ""}},
                                   QJsonObject{{"fell_in_love_date", QJsonValue::Null}},
                                   QJsonObject{{"fell_in_love_date", "2023-13-45"}}}) {
    couple->setLover(std::make_shared<KRRestLover>(lover));
    EXPECT_EQ(couple->loveDay(), 1) << QJsonDocument(lover).toJson().toStdString();
  }
  fnd::TimeZone::setCurrent(previousZone);

  for (const char* broken : {"[1,2]", "{broken", "\"text\""}) {
    couple->setGroup_photo(QLatin1String(broken));
    EXPECT_FALSE(couple->group_photo_path().has_value()) << broken;
  }
  couple->setGroup_photo(QStringLiteral("{\"host\":\"img.test\",\"path\":\"a/b.jpg\"}"));
  EXPECT_EQ(couple->group_photo_path().value_or(QString()), QStringLiteral("http://img.test/a/b.jpg"));
}

// The run's social platforms answer a login with a demo user whose picture the run serves, so a social sign-up's
// details page can start from it.
#include "standin/demo/StandinSet.h"

#include <httplib.h>

#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

TEST(DemoSocialIdentity, EveryPlatformsUserHasAPictureTheRunServes) {
  QTemporaryDir folder;
  standin::StandinSet::Options options;
  options.appConfigPath = QStringLiteral(KORRIN_DEFAULT_RESOURCES_DIR "/config/korrin.json");
  options.couple.databasePath = folder.filePath(QStringLiteral("couple.db")).toStdString();
  options.community.databasePath = folder.filePath(QStringLiteral("community.db")).toStdString();
  options.cloudStore = true;
  standin::StandinSet set(options);
  QString error;
  ASSERT_TRUE(set.start(&error)) << error.toStdString();
  set.seedDemo(QStringLiteral("demo@korrin.test"), QStringLiteral("korrin520"));

  const QJsonObject script =
      set.configurationOverride().value(QStringLiteral("social")).toObject().value(QStringLiteral("script")).toObject();
  EXPECT_FALSE(script.value(QStringLiteral("installed")).toArray().isEmpty()) << "the bundled script is kept whole";
  const QJsonObject accounts = script.value(QStringLiteral("accounts")).toObject();
  ASSERT_EQ(accounts.size(), 3);
  for (auto it = accounts.begin(); it != accounts.end(); ++it) {
    SCOPED_TRACE(it.key().toStdString());
    const QJsonObject account = it.value().toObject();
    EXPECT_FALSE(account.value(QStringLiteral("usid")).toString().isEmpty());
    const QUrl icon(account.value(QStringLiteral("iconURL")).toString());
    ASSERT_EQ(icon.host(), QStringLiteral("127.0.0.1"));
    httplib::Client client("127.0.0.1", icon.port());
    const auto answer = client.Get(icon.path().toStdString());
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    const QImage picture = QImage::fromData(QByteArray::fromStdString(answer->body));
    EXPECT_FALSE(picture.isNull());
    EXPECT_EQ(picture.width(), picture.height());
  }
  set.stop();
}

}  // namespace

#include "Platform/Clients/Analytics/AnalyticsClient.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Json.h"
#include "tests/support/TestCase.h"

#include <QFile>
#include <QJsonObject>

namespace {

using clients::AnalyticsClient;

class AnalyticsClientTest : public korrintest::TestCase {
 protected:
  void SetUp() override {
    TestCase::SetUp();
    AnalyticsClient::shared().resetForTests();
  }
  void TearDown() override {
    AnalyticsClient::shared().resetForTests();
    TestCase::TearDown();
  }

  static std::vector<QJsonObject> lines() {
    std::vector<QJsonObject> out;
    const auto bytes = fnd::FileManager::contentsAtPath(AnalyticsClient::shared().logPath());
    for (const QByteArray& line : bytes.value_or(QByteArray()).split('\n')) {
      if (!line.isEmpty()) {
        out.push_back(fnd::Json::parseObject(line).value_or(QJsonObject{{"bad", QString::fromUtf8(line)}}));
      }
    }
    return out;
  }

  static clients::AnalyticsSettings settings() {
    clients::AnalyticsSettings s;
    s.appKey = QStringLiteral("6a1f2e7b3c8d4e9f0a5b1c2d");
    s.onlineConfig = QJsonObject{{"greeting", "hi"}, {"limit", 5}};
    return s;
  }
};

TEST_F(AnalyticsClientTest, RecordsEventsPageViewsAndLocationOneObjectPerLine) {
  auto& a = AnalyticsClient::shared();
  a.event(QStringLiteral("4_before_start"));
  ASSERT_TRUE(a.start(settings()));
  a.setAppVersion(QStringLiteral("1.0.4"));
  a.event(QStringLiteral("4_note_send"));
  a.event(QStringLiteral("4_push_receive"), QStringLiteral("note"));
  a.event(QStringLiteral("4_feed_slide_refresh"), QStringLiteral("success"), 3);
  a.beginLogPageView(QStringLiteral("KRFeedViewController"));
  advance(2.5);
  a.endLogPageView(QStringLiteral("KRFeedViewController"));
  a.endLogPageView(QStringLiteral("KRNeverBegun"));
  a.setLocation(31.2304, 121.4737);

  const auto l = lines();
  ASSERT_EQ(l.size(), 8u);
  EXPECT_EQ(l[0]["kind"], "start");
  EXPECT_EQ(l[1], (QJsonObject{{"time", qint64(korrintest::kFixedNow * 1000)}, {"kind", "event"},
                               {"name", "4_note_send"}, {"version", "1.0.4"}}));
  EXPECT_EQ(l[2]["label"], "note");
  EXPECT_FALSE(l[2].contains("count"));
  EXPECT_EQ(l[3]["count"], 3);
  EXPECT_EQ(l[4]["kind"], "page_begin");
  EXPECT_EQ(l[5]["page"], "KRFeedViewController");
  EXPECT_DOUBLE_EQ(l[5]["duration"].toDouble(), 2.5);
  EXPECT_EQ(l[5]["time"].toInteger(), qint64((korrintest::kFixedNow + 2.5) * 1000));
  EXPECT_FALSE(l[6].contains("duration"));
  EXPECT_DOUBLE_EQ(l[7]["latitude"].toDouble(), 31.2304);

  // The key never reaches the record; the record is the owner's alone.
  const auto bytes = fnd::FileManager::contentsAtPath(a.logPath()).value_or(QByteArray());
  EXPECT_FALSE(bytes.contains("6a1f2e7b"));
  EXPECT_FALSE(bytes.contains("4_before_start"));
  EXPECT_EQ(QFile(a.logPath()).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
}

TEST_F(AnalyticsClientTest, OnlineConfigurationAndUpdateCheckAnswerFromConfiguration) {
  auto& a = AnalyticsClient::shared();
  auto s = settings();
  EXPECT_FALSE(a.start(clients::AnalyticsSettings{}));
  ASSERT_TRUE(a.start(s));
  a.updateOnlineConfig();
  EXPECT_EQ(a.onlineConfigValue(QStringLiteral("greeting")), QStringLiteral("hi"));
  EXPECT_EQ(a.onlineConfigValue(QStringLiteral("limit")), QStringLiteral("5"));
  EXPECT_EQ(a.onlineConfigValue(QStringLiteral("missing")), QString());

  std::vector<QJsonObject> answers;
  a.checkUpdate([&](const QJsonObject& info) { answers.push_back(info); });
  EXPECT_TRUE(answers.empty());  // answered on the run loop, not inside the call
  drainMainQueue();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0], (QJsonObject{{"update", false}}));

  s.updateInfo = QJsonObject{{"update", true}, {"version", "1.1"}, {"update_log", "fixes"}, {"path", "https://x/y"}};
  ASSERT_TRUE(a.start(s));
  a.checkUpdate([&](const QJsonObject& info) { answers.push_back(info); });
  drainMainQueue();
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[1], s.updateInfo);
  const auto l = lines();
  EXPECT_EQ(std::count_if(l.begin(), l.end(), [](const QJsonObject& o) { return o["kind"] == "update_check"; }), 2);
}

}  // namespace

// The feedback stand-in's scripted support: each new message of a topic is answered once its delay has passed,
// in that topic only; without a script nothing answers but the test hook.
#include "standin/feedback/FeedbackService.h"

#include <httplib.h>

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

const QString kKey = QStringLiteral("feedback-key");

class FeedbackStandin : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(service_.start()); }
  void TearDown() override { service_.stop(); }

  int post(const QString& topic, const QString& content) {
    httplib::Client client("127.0.0.1", service_.service().port());
    const QJsonObject body{{"content", content}, {"contact", QJsonObject{{"plain", "13800000000"}}}};
    const auto reply = client.Post(QStringLiteral("/feedback/v1/topics/%1/replies").arg(topic).toStdString(),
                                   httplib::Headers{{"X-App-Key", kKey.toStdString()}},
                                   QJsonDocument(body).toJson().toStdString(), "application/json");
    return reply ? reply->status : -1;
  }
  // The topic's replies as the phone reads them: (type, content), oldest first.
  std::vector<std::pair<QString, QString>> read(const QString& topic) {
    httplib::Client client("127.0.0.1", service_.service().port());
    const auto reply = client.Get(QStringLiteral("/feedback/v1/topics/%1/replies").arg(topic).toStdString(),
                                  httplib::Headers{{"X-App-Key", kKey.toStdString()}});
    std::vector<std::pair<QString, QString>> out;
    if (!reply) return out;
    const QJsonObject data = QJsonDocument::fromJson(QByteArray::fromStdString(reply->body)).object()["data"].toObject();
    for (const QJsonValue r : data["replies"].toArray()) out.emplace_back(r["type"].toString(), r["content"].toString());
    return out;
  }

  standin::FeedbackService service_{kKey};
};

using Replies = std::vector<std::pair<QString, QString>>;

TEST_F(FeedbackStandin, EachNewMessageIsAnsweredOnceItsDelayHasPassedInItsOwnTopic) {
  const QString thanks = QStringLiteral("收到，谢谢");
  ASSERT_EQ(post("before-script", "第一条"), 200);
  service_.setScriptedReply(thanks, std::chrono::seconds(0));
  ASSERT_EQ(post("topic-a", "闪退了"), 200);
  ASSERT_EQ(post("topic-a", "又闪退了"), 200);
  EXPECT_EQ(read("topic-a"), (Replies{{"user_reply", "闪退了"},
                                      {"dev_reply", thanks},
                                      {"user_reply", "又闪退了"},
                                      {"dev_reply", thanks}}));
  // A message from before the script, and another topic, hear nothing.
  EXPECT_EQ(read("before-script"), (Replies{{"user_reply", "第一条"}}));
  EXPECT_TRUE(read("topic-b").empty());
  // The test hook still answers as before.
  service_.addDeveloperReply("topic-b", "你好");
  EXPECT_EQ(read("topic-b"), (Replies{{"dev_reply", "你好"}}));

  // Not before its time.
  service_.setScriptedReply(thanks, std::chrono::hours(1));
  ASSERT_EQ(post("topic-c", "能加个夜间模式吗"), 200);
  EXPECT_EQ(read("topic-c"), (Replies{{"user_reply", "能加个夜间模式吗"}}));
}

}  // namespace

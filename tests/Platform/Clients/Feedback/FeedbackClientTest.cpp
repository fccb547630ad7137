// The feedback client against the feedback service stand-in on loopback.

#include "Platform/Clients/Feedback/FeedbackClient.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "standin/feedback/FeedbackService.h"
#include "tests/support/TestCase.h"

#include <QJsonArray>
#include <QTemporaryDir>

namespace {

using clients::FeedbackClient;

const QString kKey = QStringLiteral("6a1f2e7b3c8d4e9f0a5b1c2d");

struct Recorder final : clients::FeedbackClientDelegate {
  std::vector<std::optional<fnd::Error>> fetched;
  std::vector<std::optional<fnd::Error>> posted;
  void feedbackClientDidFetch(const std::optional<fnd::Error>& e) override { fetched.push_back(e); }
  void feedbackClientDidPost(const std::optional<fnd::Error>& e) override { posted.push_back(e); }
};

class FeedbackClientTest : public korrintest::TestCase {
 protected:
  void SetUp() override {
    TestCase::SetUp();
    ASSERT_TRUE(service_.start());
    FeedbackClient::shared().resetForTests();
    observer_ = fnd::NotificationCenter::defaultCenter().addObserver(
        FeedbackClient::kCheckFinishedNotification, [this](const fnd::Notification& n) {
          checks_.push_back(n.userInfo().value(FeedbackClient::kNewRepliesKey).toList());
        });
  }
  void TearDown() override {
    fnd::NotificationCenter::defaultCenter().removeObserver(observer_);
    FeedbackClient::shared().resetForTests();
    service_.stop();
    TestCase::TearDown();
  }

  clients::FeedbackSettings settings(const QString& key = kKey) const {
    return {QUrl(QStringLiteral("http://%1/").arg(service_.hostAndPort())), key, state_.path()};
  }

  void fetch() {
    const auto before = recorder_->fetched.size();
    FeedbackClient::shared().fetch();
    ASSERT_TRUE(runUntil([&] { return recorder_->fetched.size() > before; }));
  }

  // The client keyed with the recorder as receiver and one message posted: the topic it went to.
  QString postedTopic() {
    FeedbackClient::shared().setAppKey(settings(), recorder_);
    FeedbackClient::shared().post(message(QStringLiteral("hello")));
    EXPECT_TRUE(runUntil([&] { return recorder_->posted.size() == 1; }));
    return service_.service().calls().back().path.section(u'/', 4, 4);
  }

  static QJsonObject message(const QString& content) {
    return QJsonObject{{"content", content},
                       {"contact", QJsonObject{{"email", "a@b.cn"}, {"gender", 2}}},
                       {"gender", "0"},
                       {"remark", QJsonObject{{"network", "WiFi"}}}};
  }

  standin::FeedbackService service_{kKey};
  QTemporaryDir state_;
  std::shared_ptr<Recorder> recorder_ = std::make_shared<Recorder>();
  std::vector<QVariantList> checks_;
  fnd::NotificationCenter::ObserverId observer_ = 0;
};

TEST_F(FeedbackClientTest, PostsAndFetchesTheTopicWithTheSupportsReplies) {
  auto& f = FeedbackClient::shared();
  f.setAppKey(settings(), recorder_);
  fetch();
  EXPECT_FALSE(recorder_->fetched.back().has_value());
  EXPECT_TRUE(f.topicAndReplies().isEmpty());
  ASSERT_EQ(checks_.size(), 1u);
  EXPECT_TRUE(checks_[0].isEmpty());

  f.post(message(QStringLiteral("闪退了 \"x\" & <y>")));
  ASSERT_TRUE(runUntil([&] { return recorder_->posted.size() == 1; }));
  EXPECT_FALSE(recorder_->posted[0].has_value());
  EXPECT_TRUE(f.topicAndReplies().isEmpty());  // shown with the next fetch

  service_.addDeveloperReply(service_.service().calls().back().path.section(u'/', 4, 4), QStringLiteral("已修复"));
  fetch();
  const QJsonArray items = f.topicAndReplies();
  ASSERT_EQ(items.size(), 2);
  EXPECT_EQ(items[0]["type"], "user_reply");
  EXPECT_EQ(items[0]["content"], QStringLiteral("闪退了 \"x\" & <y>"));
  EXPECT_FALSE(items[0]["datetime"].toString().isEmpty());
  EXPECT_EQ(items[1]["type"], "dev_reply");
  EXPECT_EQ(items[1]["content"], QStringLiteral("已修复"));
  // The service got the post as the screen made it, and the key only in its header.
  const auto calls = service_.service().calls();
  const auto postCall = std::find_if(calls.begin(), calls.end(), [](const auto& c) { return c.method == "POST"; });
  ASSERT_NE(postCall, calls.end());
  EXPECT_EQ(postCall->body, message(QStringLiteral("闪退了 \"x\" & <y>")));
  EXPECT_FALSE(postCall->rawQuery.contains(kKey.toUtf8()));
}

TEST_F(FeedbackClientTest, NewRepliesAreReportedOnceAcrossRuns) {
  auto& f = FeedbackClient::shared();
  const QString uid = postedTopic();
  service_.addDeveloperReply(uid, QStringLiteral("first"));

  f.checkNewReplies();
  ASSERT_TRUE(runUntil([&] { return checks_.size() == 1; }));
  ASSERT_EQ(checks_[0].size(), 1);
  EXPECT_EQ(checks_[0][0].toMap().value("content"), "first");
  EXPECT_TRUE(recorder_->fetched.empty());  // the check alone does not answer the screen

  fetch();
  EXPECT_TRUE(checks_[1].isEmpty());

  // A new run of the same installation: the topic is the same and "first" is not new again.
  f.resetForTests();
  f.setAppKey(settings());
  service_.addDeveloperReply(uid, QStringLiteral("second"));
  f.fetch();
  ASSERT_TRUE(runUntil([&] { return checks_.size() == 3; }));
  ASSERT_EQ(checks_[2].size(), 1);
  EXPECT_EQ(checks_[2][0].toMap().value("content"), "second");
  EXPECT_EQ(f.topicAndReplies().size(), 3);
}

// What a fetch hands to a live receiver is on the user's screen: read there, it is no news, now or later.
TEST_F(FeedbackClientTest, RepliesAReceiverIsShownAreNeverNews) {
  auto& f = FeedbackClient::shared();
  const QString uid = postedTopic();
  service_.addDeveloperReply(uid, QStringLiteral("first"));
  service_.addDeveloperReply(uid, QStringLiteral("second"));
  fetch();
  ASSERT_EQ(checks_.size(), 1u);
  EXPECT_TRUE(checks_[0].isEmpty());
  EXPECT_EQ(f.topicAndReplies().size(), 3);

  f.checkNewReplies();
  ASSERT_TRUE(runUntil([&] { return checks_.size() == 2; }));
  EXPECT_TRUE(checks_[1].isEmpty());
  // The next run remembers them as seen.
  f.resetForTests();
  f.setAppKey(settings());
  f.checkNewReplies();
  ASSERT_TRUE(runUntil([&] { return checks_.size() == 3; }));
  EXPECT_TRUE(checks_[2].isEmpty());
}

TEST_F(FeedbackClientTest, AWrongKeyOrABadPostIsAnErrorAndChangesNothing) {
  auto& f = FeedbackClient::shared();
  f.setAppKey(settings(QString()), recorder_);
  fetch();
  f.setAppKey(settings(QStringLiteral("wrong")), recorder_);
  fetch();
  ASSERT_EQ(recorder_->fetched.size(), 2u);
  EXPECT_TRUE(recorder_->fetched[0].has_value());
  EXPECT_TRUE(recorder_->fetched[1].has_value());
  EXPECT_TRUE(checks_.empty());

  f.setAppKey(settings(), recorder_);
  f.post(QJsonObject{{"content", ""}, {"contact", QJsonObject{}}});
  f.post(QJsonObject{{"content", "x"}});
  ASSERT_TRUE(runUntil([&] { return recorder_->posted.size() == 2; }));
  EXPECT_TRUE(recorder_->posted[0].has_value());
  EXPECT_TRUE(recorder_->posted[1].has_value());
  EXPECT_EQ(service_.topicCount(), 0);
}

}  // namespace

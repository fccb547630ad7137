// The run's configuration: the phone's feedback check reaches the feedback stand-in, and a support reply there
// raises the settings dot.

#include "Classes/discover/KRMessageCenter.h"
#include "Classes/shell/helpers/KRAppConfiguration.h"
#include "Platform/Clients/Feedback/FeedbackClient.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/PendingWork.h"
#include "Platform/Foundation/Sandbox.h"
#include "standin/demo/StandinSet.h"
#include "standin/feedback/FeedbackService.h"
#include "tests/support/TestCase.h"

namespace {

class StandinSetFeedback : public korrintest::TestCase {
 protected:
  void TearDown() override {
    KRMessageCenter::resetSharedCenterForTests();
    clients::FeedbackClient::shared().resetForTests();
    KRAppConfiguration::reload();
    TestCase::TearDown();
  }
};

TEST_F(StandinSetFeedback, TheRunsConfigurationPointsTheFeedbackClientAtTheStandin) {
  standin::StandinSet::Options options;
  options.appConfigPath = QStringLiteral(KORRIN_DEFAULT_RESOURCES_DIR "/config/korrin.json");
  options.feedback = true;
  standin::StandinSet set(options);
  QString error;
  ASSERT_TRUE(set.start(&error)) << error.toStdString();
  const QJsonObject feedback = set.configurationOverride().value("feedback").toObject();
  KRAppConfiguration::overrideSection(QStringLiteral("feedback"), feedback);

  const auto center = KRMessageCenter::shareCenter();
  center->checkFeedBack();
  const QString topicFile = fnd::Sandbox::libraryPath() + QStringLiteral("/Feedback/topic");
  ASSERT_TRUE(runUntil([&] { return fnd::FileManager::fileExists(topicFile); }));
  const QString topic = QString::fromLatin1(fnd::FileManager::contentsAtPath(topicFile).value_or(QByteArray()).trimmed());
  EXPECT_FALSE(center->hasNewFeedBack());

  // The support answers in that topic on the set's own feedback service, the one the run's phones talk to.
  ASSERT_TRUE(set.feedback());
  EXPECT_EQ(feedback.value("url").toString(), QStringLiteral("http://%1/").arg(set.feedback()->hostAndPort()));
  set.feedback()->addDeveloperReply(topic, QStringLiteral("收到，我们会尽快处理"));
  center->checkFeedBack();
  EXPECT_TRUE(runUntil([&] { return center->hasNewFeedBack(); }));
  // The client's exchanges end before their service goes.
  waitUntil([] { return fnd::PendingWork::count() == 0; }, 10);
  set.stop();
}

}  // namespace

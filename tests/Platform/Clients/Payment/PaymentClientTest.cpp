#include "Platform/Clients/Payment/PaymentClient.h"
#include "tests/support/TestCase.h"

#include <QJsonObject>

namespace {

using clients::PaymentClient;
using Outcome = PaymentClient::Outcome;

const QString kScheme = QStringLiteral("vuvirazeruded");

QJsonObject charge(const QString& id = QStringLiteral("ch_Lm5WvHmTSGOSHqjrvLKSOuf"), const QString& channel = QStringLiteral("alipay")) {
  return QJsonObject{{"id", id},
                     {"channel", channel},
                     {"amount", 1990},
                     {"credential", QJsonObject{{channel, QJsonObject{{"orderInfo", "x"}}}}}};
}

struct Answer {
  QString result;
  std::optional<fnd::Error> error;
};

class PaymentClientTest : public korrintest::TestCase {
 protected:
  void SetUp() override {
    TestCase::SetUp();
    PaymentClient::shared().resetForTests();
  }
  void TearDown() override {
    PaymentClient::shared().resetForTests();
    TestCase::TearDown();
  }
  std::vector<Answer> answers;
  PaymentClient::Completion record() {
    return [this](const QString& result, const std::optional<fnd::Error>& error) { answers.push_back({result, error}); };
  }
};

TEST_F(PaymentClientTest, ScriptedOutcomesComeBackThroughTheReturnScheme) {
  auto& p = PaymentClient::shared();
  struct Case {
    Outcome outcome;
    QString result;
    long long code;
  };
  const Case cases[] = {
      {Outcome::Success, "success", 0},
      {Outcome::Fail, "fail", static_cast<long long>(clients::PaymentErrorCode::Failed)},
      {Outcome::Cancel, "cancel", static_cast<long long>(clients::PaymentErrorCode::Cancelled)},
  };
  for (const auto& c : cases) {
    answers.clear();
    p.queueOutcome(c.outcome);
    p.createPayment(charge(QStringLiteral("ch_1"), QStringLiteral("wx")), kScheme, record());
    EXPECT_TRUE(answers.empty());  // never inside the call
    drainMainQueue();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].result, c.result);
    EXPECT_EQ(answers[0].error.has_value(), c.code != 0);
    if (answers[0].error) {
      EXPECT_EQ(answers[0].error->domain, PaymentClient::kErrorDomain);
      EXPECT_EQ(answers[0].error->code, c.code);
      EXPECT_FALSE(answers[0].error->localizedDescription().isEmpty());
    }
    EXPECT_FALSE(p.isWaiting());
  }
  EXPECT_EQ(p.charges().size(), 3u);
}

TEST_F(PaymentClientTest, AHeldPaymentWaitsForItsOwnReturnURL) {
  auto& p = PaymentClient::shared();
  ASSERT_TRUE(p.applyScript(QJsonObject{{"outcome", "hold"}}));
  p.createPayment(charge(QStringLiteral("ch_9")), kScheme, record());
  drainMainQueue();
  EXPECT_TRUE(answers.empty());
  EXPECT_TRUE(p.isWaiting());

  // A second payment while one waits is refused at once.
  p.createPayment(charge(QStringLiteral("ch_10")), kScheme, record());
  drainMainQueue();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].error->code, static_cast<long long>(clients::PaymentErrorCode::Busy));

  // Another scheme, host or charge is not the answer.
  EXPECT_FALSE(p.handleOpenURL(QUrl("otherapp://pay?charge=ch_9&result=success")));
  EXPECT_FALSE(p.handleOpenURL(QUrl("vuvirazeruded://create?charge=ch_9&result=success")));
  EXPECT_FALSE(p.handleOpenURL(QUrl("vuvirazeruded://pay?charge=ch_8&result=success")));
  EXPECT_TRUE(p.handleOpenURL(QUrl("vuvirazeruded://pay?charge=ch_9&result=success")));
  EXPECT_FALSE(p.handleOpenURL(QUrl("vuvirazeruded://pay?charge=ch_9&result=success")));  // answered once
  drainMainQueue();
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[1].result, "success");
  EXPECT_FALSE(p.applyScript(QJsonObject{{"outcome", "maybe"}}));
}

TEST_F(PaymentClientTest, ChargesThatAreNotChargesFailWithoutReachingTheVendor) {
  auto& p = PaymentClient::shared();
  QJsonObject noCredential = charge();
  noCredential.remove("credential");
  QJsonObject otherCredential = charge();
  otherCredential["channel"] = "wx";
  QJsonObject zero = charge();
  zero["amount"] = 0;
  QJsonObject fraction = charge();
  fraction["amount"] = 1.5;
  const QJsonValue bad[] = {QJsonValue(), QJsonValue("ch_1"), noCredential, otherCredential, zero, fraction,
                            charge(QStringLiteral("ch 1")), charge(QStringLiteral("ch_1"), QStringLiteral("bank"))};
  for (const auto& c : bad) {
    p.createPayment(c, kScheme, record());
  }
  p.createPayment(charge(), QString(), record());
  drainMainQueue();
  ASSERT_EQ(answers.size(), std::size(bad) + 1);
  for (std::size_t i = 0; i < std::size(bad); ++i) {
    EXPECT_EQ(answers[i].result, "fail") << i;
    EXPECT_EQ(answers[i].error->code, static_cast<long long>(clients::PaymentErrorCode::InvalidCharge)) << i;
  }
  EXPECT_EQ(answers.back().error->code, static_cast<long long>(clients::PaymentErrorCode::InvalidScheme));
  EXPECT_FALSE(p.isWaiting());
}

}  // namespace

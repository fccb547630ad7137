#pragma once

#include "Platform/Foundation/Error.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUrl>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace clients {

inline const QString kPaymentResultSuccess = QStringLiteral("success");
inline const QString kPaymentResultFail = QStringLiteral("fail");
inline const QString kPaymentResultCancel = QStringLiteral("cancel");

enum class PaymentErrorCode {
  InvalidCharge = 1,    // not a charge object: an id, a known channel, a positive amount and its credential
  InvalidScheme = 2,    // no return scheme to come back through
  Busy = 3,             // another payment waits for its answer
  Cancelled = 4,        // the user left the vendor's page
  Failed = 5,           // the vendor refused the payment
};

// The payment client: completes a charge that the mall's server made (Alipay "alipay" or WeChat Pay "wx") and
// comes back through the application's URL scheme as <scheme>://pay?charge=<id>&result=success|fail|cancel.
// There is no vendor behind it: what the vendor's page answers is scripted (tests queue outcomes; the demo sets
// one from its configuration) and every charge is recorded. "hold" leaves the payment waiting for a return URL
// handed to handleOpenURL. Answers come on the main run loop, never inside the call. Main thread only.
class PaymentClient final {
 public:
  static inline const QString kErrorDomain = QStringLiteral("clients.payment");
  // The result text ("success", "fail" or "cancel") and, unless it is success, the error.
  using Completion = std::function<void(const QString& result, const std::optional<fnd::Error>& error)>;
  enum class Outcome { Success, Fail, Cancel, Hold };

  [[nodiscard]] static PaymentClient& shared();

  void createPayment(const QJsonValue& charge, const QString& urlScheme, Completion completion);
  // A URL handed to the application: true when it answered the waiting payment.
  bool handleOpenURL(const QUrl& url);

  // Script: queued outcomes first, then the default (success).
  void queueOutcome(Outcome outcome) { queued_.push_back(outcome); }
  void setDefaultOutcome(Outcome outcome) { defaultOutcome_ = outcome; }
  // {"outcome": "success" | "fail" | "cancel" | "hold"}; false for anything else.
  bool applyScript(const QJsonObject& script);
  void resetForTests();

  // Records: every charge handed over, valid or not.
  [[nodiscard]] const std::vector<QJsonValue>& charges() const { return charges_; }
  [[nodiscard]] bool isWaiting() const { return pending_.has_value(); }

 private:
  PaymentClient() = default;
  struct Pending {
    QString chargeId;
    QString scheme;
    Completion completion;
  };
  void answer(Completion completion, const QString& result, std::optional<fnd::Error> error);

  std::deque<Outcome> queued_;
  Outcome defaultOutcome_ = Outcome::Success;
  std::optional<Pending> pending_;
  std::vector<QJsonValue> charges_;
};

}  // namespace clients

/*
 * Plays a payment through from charge to answer. createPayment() records and checks the charge,
 * keeps it as the one pending payment, picks a scripted outcome and, unless that is Hold, posts a
 * return URL to the main run loop. handleOpenURL() matches the URL to the pending charge, clears
 * it and reports the result through answer(), which posts the completion so that it does not run
 * inside the caller's own call.
 */
#include "Platform/Clients/Payment/PaymentClient.h"

#include "Platform/Foundation/RunLoop.h"

#include <QRegularExpression>
#include <QUrlQuery>

namespace clients {
namespace {

fnd::Error makeError(PaymentErrorCode code, const QString& text) {
  return fnd::Error{PaymentClient::kErrorDomain, static_cast<long long>(code), {{fnd::kLocalizedDescriptionKey, text}}};
}

// A missing or non-text id arrives as the empty text, which fails because the pattern wants at
// least one character.
bool isChargeId(const QString& id) {
  static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_]{1,64}$"));
  return pattern.match(id).hasMatch();
}

// A charge as the mall's server makes it: {"id", "channel", "amount", "credential": {"<channel>": {...}}}.
bool isCharge(const QJsonValue& value) {
  if (!value.isObject()) {
    return false;
  }
  const QJsonObject charge = value.toObject();
  const QString channel = charge.value(QStringLiteral("channel")).toString();
  const QJsonValue amount = charge.value(QStringLiteral("amount"));
  // toInteger() gives 0 for a number that is not whole, so 12.5 fails the comparison while 1200
  // passes. The credential must sit under the charge's own channel: a "wx" charge with just an
  // "alipay" credential is refused.
  return isChargeId(charge.value(QStringLiteral("id")).toString()) &&
         (channel == QStringLiteral("alipay") || channel == QStringLiteral("wx")) && amount.isDouble() &&
         amount.toDouble() >= 1 && amount.toDouble() == static_cast<double>(amount.toInteger()) &&
         charge.value(QStringLiteral("credential")).toObject().value(channel).isObject();
}

}  // namespace

PaymentClient& PaymentClient::shared() {
  static PaymentClient client;
  return client;
}

void PaymentClient::answer(Completion completion, const QString& result, std::optional<fnd::Error> error) {
  // Calling an empty std::function throws, so a caller without a completion is dropped here.
  if (!completion) {
    return;
  }
  fnd::RunLoop::main().post([completion = std::move(completion), result, error = std::move(error)] {
    completion(result, error);
  });
}

void PaymentClient::createPayment(const QJsonValue& charge, const QString& urlScheme, Completion completion) {
  // Recorded before the checks, so refused charges are listed too.
  charges_.push_back(charge);
  static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*$"));
  if (!scheme.match(urlScheme).hasMatch()) {
    answer(std::move(completion), kPaymentResultFail, makeError(PaymentErrorCode::InvalidScheme, QStringLiteral("No return URL scheme")));
    return;
  }
  if (!isCharge(charge)) {
    answer(std::move(completion), kPaymentResultFail, makeError(PaymentErrorCode::InvalidCharge, QStringLiteral("The charge is not valid")));
    return;
  }
  // Tested last, so a bad scheme or charge gets its own error even while another payment waits.
  // The refusals above and here use up no queued outcome.
  if (pending_) {
    answer(std::move(completion), kPaymentResultFail, makeError(PaymentErrorCode::Busy, QStringLiteral("Another payment is in progress")));
    return;
  }
  const QString id = charge.toObject().value(QStringLiteral("id")).toString();
  // Must be set before the return URL is handled, since handleOpenURL() turns down a URL when
  // nothing is pending.
  pending_ = Pending{id, urlScheme, std::move(completion)};
  Outcome outcome = defaultOutcome_;
  // A queued outcome serves one payment; once the queue is empty the default applies.
  if (!queued_.empty()) {
    outcome = queued_.front();
    queued_.pop_front();
  }
  if (outcome == Outcome::Hold) {
    // The payment stays pending, and further charges get Busy until a matching URL or
    // resetForTests().
    return;
  }
  const QString result = outcome == Outcome::Success ? kPaymentResultSuccess
                         : outcome == Outcome::Cancel ? kPaymentResultCancel
                                                      : kPaymentResultFail;
  // The vendor's page answers by opening our scheme, as the real one does.
  QUrl back;
  back.setScheme(urlScheme);
  back.setHost(QStringLiteral("pay"));
  back.setQuery(QUrlQuery{{QStringLiteral("charge"), id}, {QStringLiteral("result"), result}});
  // The plain this holds because the one instance is a static in shared(). If a reset comes first,
  // nothing is pending and the URL is ignored.
  fnd::RunLoop::main().post([this, back] { handleOpenURL(back); });
}

bool PaymentClient::handleOpenURL(const QUrl& url) {
  // QUrl turns the scheme into lower case, so "MyShop" comes back as "myshop" and must be compared
  // without regard to case.
  if (!pending_ || url.scheme().compare(pending_->scheme, Qt::CaseInsensitive) != 0 || url.host() != QStringLiteral("pay")) {
    return false;
  }
  const QUrlQuery query(url);
  // A URL for another charge leaves the waiting payment untouched.
  if (query.queryItemValue(QStringLiteral("charge")) != pending_->chargeId) {
    return false;
  }
  const QString result = query.queryItemValue(QStringLiteral("result"));
  // Moved out first because the reset destroys it. With pending_ cleared before the completion
  // runs, that completion can start the next payment without getting Busy.
  Completion completion = std::move(pending_->completion);
  pending_.reset();
  if (result == kPaymentResultSuccess) {
    answer(std::move(completion), kPaymentResultSuccess, std::nullopt);
  } else if (result == kPaymentResultCancel) {
    answer(std::move(completion), kPaymentResultCancel, makeError(PaymentErrorCode::Cancelled, QStringLiteral("The payment was cancelled")));
  } else {
    answer(std::move(completion), kPaymentResultFail, makeError(PaymentErrorCode::Failed, QStringLiteral("The payment failed")));
  }
  return true;
}

// Sets just the default, so queued outcomes still come first. Unknown text leaves the default as
// it was.
bool PaymentClient::applyScript(const QJsonObject& script) {
  const QString outcome = script.value(QStringLiteral("outcome")).toString();
  if (outcome == QStringLiteral("success")) {
    defaultOutcome_ = Outcome::Success;
  } else if (outcome == QStringLiteral("fail")) {
    defaultOutcome_ = Outcome::Fail;
  } else if (outcome == QStringLiteral("cancel")) {
    defaultOutcome_ = Outcome::Cancel;
  } else if (outcome == QStringLiteral("hold")) {
    defaultOutcome_ = Outcome::Hold;
  } else {
    return false;
  }
  return true;
}

// A waiting payment is dropped without its completion being called.
void PaymentClient::resetForTests() {
  queued_.clear();
  defaultOutcome_ = Outcome::Success;
  pending_.reset();
  charges_.clear();
}

}  // namespace clients

/*
 * Turns a finished HTTP transfer into a JSON success or failure. When the transfer ends, the
 * operation's hold and body go to the global dispatch queue for parsing, then come back to the
 * main thread, where the result is stored and judged: status first, then content type, then
 * whether the body parsed. The blocks set at creation read the stored value, so it has to be in
 * place before judging.
 */
#include "Platform/Net/JSONRequestOperation.h"

#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Net/URLError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace net {
namespace {

// The platform's codes for a reply that is not what was asked for.
constexpr long long kCannotDecodeContentData = -1016;
constexpr long long kJSONParseErrorCode = 3840;
const QString kCocoaErrorDomain = QStringLiteral("NSCocoaErrorDomain");

}  // namespace

std::shared_ptr<JSONRequestOperation> JSONRequestOperation::JSONRequestOperationWithRequest(URLRequest request,
                                                                                            JSONSuccess success,
                                                                                            JSONFailure failure) {
  // The constructor is private, so std::make_shared could not reach it.
  auto op = std::shared_ptr<JSONRequestOperation>(new JSONRequestOperation(std::move(request)));
  // The blocks take the operation as an argument rather than capturing it, so nothing holds itself.
  op->setCompletionBlock(
      [success = std::move(success)](const std::shared_ptr<HttpOperation>& self, const QByteArray&) {
        // The unchecked cast holds because these blocks are only ever set on an object created
        // here as a JSONRequestOperation.
        auto json = std::static_pointer_cast<JSONRequestOperation>(self);
        if (success) {
          success(json->request(), *json->response(), json->json_.value_or(QJsonValue()));
        }
      },
      [failure = std::move(failure)](const std::shared_ptr<HttpOperation>& self, const fnd::Error& error) {
        auto json = std::static_pointer_cast<JSONRequestOperation>(self);
        if (failure) {
          // A value may be present even now: a 404 with a JSON body fails on its status, and the
          // caller still gets the parsed body.
          failure(json->request(), json->response(), error, json->json_);
        }
      });
  return op;
}

const QStringList& JSONRequestOperation::acceptableContentTypes() {
  static const QStringList types{QStringLiteral("application/json"), QStringLiteral("text/json"),
                                 QStringLiteral("text/javascript")};
  return types;
}

std::optional<QJsonValue> JSONRequestOperation::parseJSON(const QByteArray& body) {
  if (body.trimmed().isEmpty()) {
    return std::nullopt;
  }
  // Wrapping lets bare values ("1", "\"x\"", "null") parse like objects and arrays do.
  QJsonParseError parseError{};
  const QJsonDocument doc = QJsonDocument::fromJson("[" + body + "]", &parseError);
  // The count must be exactly one: a body of `1, 2` becomes `[1, 2]`, which parses but is not one
  // JSON value.
  if (parseError.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1) {
    return std::nullopt;
  }
  return doc.array().at(0);
}

void JSONRequestOperation::transferDidFinish() {
  auto self = std::static_pointer_cast<JSONRequestOperation>(shared_from_this());
  std::shared_ptr<HttpOperation> hold = takeHold();
  // The worker parses its own copy of the body and sets no member; json_ is written only back on
  // the main thread.
  const QByteArray body = responseData();
  // Moved along, so the last hand to let go is the main thread's.
  fnd::DispatchQueue::globalQueue()->async([self = std::move(self), hold = std::move(hold), body]() mutable {
    auto parsed = parseJSON(body);
    enqueueOnMainThread(
        [self = std::move(self), hold = std::move(hold), parsed = std::move(parsed)]() mutable {
          self->resumeHold(std::move(hold));
          self->json_ = std::move(parsed);
          self->judge();
        });
  });
}

// Requires a response to be present. The order decides which error is reported: a 500 with an HTML
// body fails for its status, not its type.
void JSONRequestOperation::judge() {
  const URLResponse& response = *this->response();
  if (response.statusCode < 200 || response.statusCode >= 300) {
    finishWithFailure(makeURLError(kURLErrorBadServerResponse, request().url()));
    return;
  }
  if (!acceptableContentTypes().contains(response.MIMEType())) {
    finishWithFailure(makeURLError(kCannotDecodeContentData, request().url()));
    return;
  }
  // A body of `null` parsed to a present value and passes; an empty or malformed one ends here.
  if (!json_) {
    fnd::Error error;
    error.domain = kCocoaErrorDomain;
    error.code = kJSONParseErrorCode;
    error.userInfo.insert(fnd::kLocalizedDescriptionKey, QStringLiteral("The data is not valid JSON."));
    finishWithFailure(error);
    return;
  }
  finishWithSuccess();
}

}  // namespace net

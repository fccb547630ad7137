/*
 * Builds errors in the URL domain and translates Qt's network errors into that domain's codes. A
 * failed transfer passes through both steps: urlErrorCodeForNetworkError() picks the code, then
 * makeURLError() wraps it with a text and the address.
 */
#include "Platform/Net/URLError.h"

#include <QNetworkReply>

namespace net {
namespace {

// A code without a case, such as kURLErrorCannotCreateFile, gets the default text, so a new code
// needs its own case here to say more.
QString describe(long long code) {
  switch (code) {
    case kURLErrorCancelled:
      return QStringLiteral("cancelled");
    case kURLErrorBadURL:
      return QStringLiteral("bad URL");
    case kURLErrorUnsupportedURL:
      return QStringLiteral("unsupported URL");
    case kURLErrorTimedOut:
      return QStringLiteral("The request timed out.");
    case kURLErrorCannotFindHost:
      return QStringLiteral("A server with the specified hostname could not be found.");
    case kURLErrorCannotConnectToHost:
      return QStringLiteral("Could not connect to the server.");
    case kURLErrorNetworkConnectionLost:
      return QStringLiteral("The network connection was lost.");
    case kURLErrorNotConnectedToInternet:
      return QStringLiteral("The Internet connection appears to be offline.");
    case kURLErrorBadServerResponse:
      return QStringLiteral("The server returned a bad response.");
    case kURLErrorSecureConnectionFailed:
      return QStringLiteral("A secure connection could not be made.");
    default:
      return QStringLiteral("unknown error");
  }
}

}  // namespace

fnd::Error makeURLError(long long code, const QUrl& failingURL) {
  fnd::Error error;
  error.domain = fnd::kURLErrorDomain;
  error.code = code;
  error.userInfo.insert(fnd::kLocalizedDescriptionKey, describe(code));
  // An invalid or empty address is left out, so readers of userInfo must expect this key to be
  // missing, above all with kURLErrorBadURL.
  if (failingURL.isValid()) {
    error.userInfo.insert(fnd::kURLErrorFailingURLErrorKey, failingURL);
  }
  return error;
}

long long urlErrorCodeForNetworkError(int networkError) {
  switch (static_cast<QNetworkReply::NetworkError>(networkError)) {
    // Failing to reach the proxy counts as failing to reach the host, and proxy time-outs and
    // closes below are folded in the same way.
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
      return kURLErrorCannotConnectToHost;
    case QNetworkReply::HostNotFoundError:
      return kURLErrorCannotFindHost;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
      return kURLErrorTimedOut;
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::ProxyConnectionClosedError:
      return kURLErrorNetworkConnectionLost;
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
      return kURLErrorNotConnectedToInternet;
    case QNetworkReply::SslHandshakeFailedError:
      return kURLErrorSecureConnectionFailed;
    case QNetworkReply::ProtocolUnknownError:
      return kURLErrorUnsupportedURL;
    case QNetworkReply::OperationCanceledError:
      return kURLErrorCancelled;
    // Qt's errors for HTTP statuses, such as ContentNotFoundError, land here too, so a caller that
    // has a status should use that instead.
    default:
      return kURLErrorUnknown;
  }
}

}  // namespace net

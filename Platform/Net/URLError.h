#pragma once

#include "Platform/Foundation/Error.h"

#include <QUrl>

namespace net {

// The platform's URL-loading error codes, in domain fnd::kURLErrorDomain.
enum URLErrorCode : long long {
  kURLErrorUnknown = -1,
  kURLErrorCancelled = -999,
  kURLErrorBadURL = -1000,
  kURLErrorUnsupportedURL = -1002,
  kURLErrorTimedOut = -1001,
  kURLErrorCannotFindHost = -1003,
  kURLErrorCannotConnectToHost = -1004,
  kURLErrorNetworkConnectionLost = -1005,
  kURLErrorNotConnectedToInternet = -1009,
  kURLErrorBadServerResponse = -1011,
  kURLErrorSecureConnectionFailed = -1200,
  kURLErrorCannotCreateFile = -3000,
  kURLErrorCannotWriteToFile = -3003,
};

[[nodiscard]] fnd::Error makeURLError(long long code, const QUrl& failingURL);

// The platform code for a transfer that ended without an HTTP response (a QNetworkReply::NetworkError value).
[[nodiscard]] long long urlErrorCodeForNetworkError(int networkError);

}  // namespace net

#pragma once

#include "Classes/Http/ApiError.h"

// Server codes with a meaning of their own.
enum KRServerErrorCode : long long {
  KRServerErrorCodeForceUpdate = 99990,
  KRServerErrorCodeAuthFailed3 = 20103,
  KRServerErrorCodeAuthFailed4 = 20104,
  KRServerErrorCodeTokenExpired = 20105,
  KRServerErrorCodeAuthFailed6 = 20106,
};

inline const QString kKRServerErrorDomain = QStringLiteral("KRServerErrorDomain");
inline const QString kOMServerErrorDomain = QStringLiteral("OMServerErrorDomain");

// The application's central error handler: toasts for failed calls, the forced-update alert, and for an
// authentication failure the token refresh or the sign-out. Its state lives in the account state.
class KRApiError final {
 public:
  static void handleError(const fnd::Error& error);
  static void handleAuthFailed(const fnd::Error& error);
  static void handleAuthFailed(const fnd::Error& error, const net::URLRequest* request);
  static void handleKRServerError(const fnd::Error& error);
  static void handleOMServerError(const fnd::Error& error);

  // The handler as a client registers it.
  [[nodiscard]] static ApiErrorHandlerClass handlerClass();

 private:
  static void handleServerError(const fnd::Error& error);
  static void refreshToken();
};

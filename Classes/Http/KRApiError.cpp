#include "Classes/Http/KRApiError.h"

#include "Classes/Http/KRHttpApi.h"
#include "Classes/Http/KRHttpHooks.h"
#include "Classes/Http/NSURLRequest+Extension.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/shell/helpers/KRAppConfiguration.h"
#include "Classes/shell/helpers/KRToast.h"
#include "Classes/shell/services/KRStartSwitch.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Net/URLError.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

class Handler final : public ApiError {
 public:
  void handleError(const fnd::Error& error) const override { KRApiError::handleError(error); }
  void handleAuthFailed(const fnd::Error& error) const override { KRApiError::handleAuthFailed(error); }
  void handleAuthFailed(const fnd::Error& error, const net::URLRequest* request) const override {
    KRApiError::handleAuthFailed(error, request);
  }
};

const QString kSigningOut = QStringLiteral("认证失败,注销中...");
constexpr double kSignOutDelay = 0.5;

void signOut(const QString& toast) {
  KRToast::showErrorWithString(toast);
  KRStartSwitch::switchToStartWithDelay(kSignOutDelay);
}

}  // namespace

ApiErrorHandlerClass KRApiError::handlerClass() {
  static const ApiErrorHandlerClass handler = std::make_shared<const Handler>();
  return handler;
}

void KRApiError::handleError(const fnd::Error& error) {
  if (error.code == KRServerErrorCodeForceUpdate) {
    auto info = KRUserInfo::shareInfo();
    if (info->showForceUpdate()) {
      return;
    }
    info->setShowForceUpdate(true);
    KRHttpHooks::alert(QStringLiteral("提示"), QStringLiteral("您目前的版本太低啦，更新到最新的高大上版本吧！"),
                       QStringLiteral("去AppStore更新"), [](int index) {
                         KRUserInfo::shareInfo()->setShowForceUpdate(false);
                         if (index == 0) {
                           KRHttpHooks::openURL(KRAppConfiguration::appStoreURL());
                         }
                       });
    return;
  }
  if (error.domain == kKRServerErrorDomain) {
    handleKRServerError(error);
    return;
  }
  if (error.domain == kOMServerErrorDomain) {
    handleOMServerError(error);
    return;
  }
  if (error.domain == fnd::kURLErrorDomain) {
    switch (error.code) {
      case net::kURLErrorNotConnectedToInternet:
      case net::kURLErrorNetworkConnectionLost:
        KRToast::showErrorWithString(QStringLiteral("无网络,请检查你的网络"));
        break;
      case net::kURLErrorCannotConnectToHost:
      case net::kURLErrorCannotFindHost:
        KRToast::showErrorWithString(QStringLiteral("连接不到服务器"));
        break;
      case net::kURLErrorTimedOut:
        KRToast::dismiss();
        break;
      default:
        KRToast::showErrorWithString(QStringLiteral("网络抽风啦"));
        break;
    }
  }
}

void KRApiError::handleServerError(const fnd::Error& error) {
  const int status = error.userInfo.value(fnd::kStringEncodingErrorKey).toInt();
  if (status == 400 || status == 403) {
    KRToast::showErrorWithString(error.localizedDescription());
  } else if (status == 500) {
    KRToast::showErrorWithString(QStringLiteral("阿笺有点忙,请稍后再试"));
  } else {
    KRToast::showErrorWithString(QStringLiteral("抽风中.."));
  }
}

void KRApiError::handleKRServerError(const fnd::Error& error) { handleServerError(error); }

void KRApiError::handleOMServerError(const fnd::Error& error) { handleServerError(error); }

void KRApiError::handleAuthFailed(const fnd::Error& error) { handleAuthFailed(error, nullptr); }

void KRApiError::handleAuthFailed(const fnd::Error& error, const net::URLRequest* request) {
  auto info = KRUserInfo::shareInfo();
  const double built = request != nullptr ? NSURLRequest_Extension::requestTime(*request) : 0.0;
  // Requests built before the last refresh carried the old token; their 401s are already answered.
  if (built < info->lastRefreshTokenTime()) {
    return;
  }
  if (info->sessionStatus() == KRSessionStatus::SignedOut) {
    return;
  }
  // A request sent under another session (before a sign-out and the next sign-in, say) says nothing of this one.
  if (request != nullptr) {
    const QString params = NSURLRequest_Extension::params(*request);
    if (!params.isNull() &&
        QJsonDocument::fromJson(params.toUtf8()).object().value(QStringLiteral("access_token")).toString() !=
            info->access_token()) {
      return;
    }
  }
  info->setSessionStatus(KRSessionStatus::SignedOut);

  switch (error.code) {
    case KRServerErrorCodeAuthFailed3:
    case KRServerErrorCodeAuthFailed4:
    case KRServerErrorCodeAuthFailed6:
      KRHttpHooks::alert(QStringLiteral("提示"), error.localizedDescription(), QStringLiteral("确定"), [](int index) {
        if (index == 0) {
          signOut(QStringLiteral("注销中..."));
        }
      });
      break;
    case KRServerErrorCodeTokenExpired:
      KRHttpHooks::event(QStringLiteral("4_access_token_expired_occurred"), QString());
      refreshToken();
      break;
    default:
      signOut(kSigningOut);
      break;
  }
}

void KRApiError::refreshToken() {
  KRHttpApi::apiAuthWithGrandType(QStringLiteral("refresh_token"))
      ->requestWithSuccess(
          [](const QJsonValue& data) {
            const QJsonObject token = data.toObject().value(QStringLiteral("token")).toObject();
            const QJsonValue access = token.value(QStringLiteral("access_token"));
            const QJsonValue refresh = token.value(QStringLiteral("refresh_token"));
            if (!access.isString() || !refresh.isString()) {
              // A reply without new tokens cannot keep the session going.
              KRHttpHooks::event(QStringLiteral("4_access_token_expired_result"), QStringLiteral("failed"));
              signOut(kSigningOut);
              return;
            }
            KRHttpHooks::event(QStringLiteral("4_access_token_expired_result"), QStringLiteral("success"));
            auto info = KRUserInfo::shareInfo();
            info->setAccess_token(access.toString());
            info->setRefresh_token(refresh.toString());
            info->archiveToDisk();
            KRToast::dismiss();
            info->setSessionStatus(KRSessionStatus::SignedIn);
            info->setLastRefreshTokenTime(fnd::Clock::now());
          },
          [](const fnd::Error& error, const std::optional<QJsonValue>&, bool* handled) {
            KRHttpHooks::event(QStringLiteral("4_access_token_expired_result"), QStringLiteral("failed"));
            *handled = true;
            if (error.domain == fnd::kURLErrorDomain) {
              // No answer at all says nothing about the account: keep it and let the next call try again.
              handleError(error);
              KRUserInfo::shareInfo()->setSessionStatus(KRSessionStatus::SignedIn);
              return;
            }
            signOut(kSigningOut);
          });
}

#include "Platform/Clients/Social/SocialClient.h"

#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Drawing/ImageContext.h"
#include "Platform/UI/Text/Font.h"
#include "Platform/UI/Text/StringDrawing.h"

#include <QHash>
#include <QJsonArray>

#include <algorithm>
#include <utility>

namespace clients {

namespace {

QString appName(SocialApp app) {
  switch (app) {
    case SocialApp::WeChat:
      return QStringLiteral("WeChat");
    case SocialApp::QQ:
      return QStringLiteral("QQ");
    case SocialApp::Weibo:
      return QStringLiteral("Weibo");
  }
  return {};
}

// Accounts exist only on the platforms a user signs in with; QZone and the timeline share theirs.
bool hasAccounts(const QString& platform) {
  return platform == kSocialPlatformSina || platform == kSocialPlatformQQ || platform == kSocialPlatformWechatSession;
}

SocialResponse failure(const QString& platform, int code, const QString& description) {
  SocialResponse response;
  response.platform = platform;
  response.responseCode = code;
  response.error = fnd::Error{kSocialErrorDomain, code, {{fnd::kLocalizedDescriptionKey, description}}};
  return response;
}

}  // namespace

SocialClient& SocialClient::shared() {
  static SocialClient client;
  return client;
}

void SocialClient::setKeys(SocialKeys keys) { keys_ = std::move(keys); }

bool SocialClient::isInstalled(SocialApp app) const { return installed_.count(app) != 0; }

std::optional<SocialApp> SocialClient::appOfPlatform(const QString& platform) {
  if (platform == kSocialPlatformSina) return SocialApp::Weibo;
  if (platform == kSocialPlatformQQ || platform == kSocialPlatformQZone) return SocialApp::QQ;
  if (platform == kSocialPlatformWechatSession || platform == kSocialPlatformWechatTimeline) return SocialApp::WeChat;
  return std::nullopt;
}

std::shared_ptr<const ui::Image> SocialClient::iconOfPlatform(const QString& platform) {
  struct Badge {
    unsigned rgb;
    QString mark;
  };
  static const QHash<QString, Badge> badges{
      {kSocialPlatformWechatSession, {0x2DC100, QStringLiteral("微")}},
      {kSocialPlatformWechatTimeline, {0x2DC100, QStringLiteral("圈")}},
      {kSocialPlatformQQ, {0x12B7F5, QStringLiteral("Q")}},
      {kSocialPlatformQZone, {0xF5B800, QStringLiteral("空")}},
      {kSocialPlatformSina, {0xE6162D, QStringLiteral("博")}},
  };
  const auto badge = badges.constFind(platform);
  if (badge == badges.constEnd()) {
    return nullptr;
  }
  constexpr double kSide = 30;
  const ui::Font font = ui::Font::boldSystemFontOfSize(15);
  ui::ImageContext context({kSide, kSide}, false, 0);
  context.context().setFillColor(ui::Color::fromHex(badge->rgb));
  context.context().fillEllipseInRect({0, 0, kSide, kSide});
  const ui::Size mark = ui::StringDrawing::sizeWithFont(badge->mark, font);
  ui::StringDrawing::drawInRect(badge->mark, {0, (kSide - mark.height) / 2, kSide, mark.height}, font,
                                ui::Color::white(), ui::LineBreakMode::Clip, ui::TextAlignment::Center);
  return context.image();
}

void SocialClient::login(const QString& platform, const std::shared_ptr<ui::ViewController>& presenter,
                         Completion completion) {
  SocialRequest request;
  request.operation = SocialOperation::Login;
  request.platform = platform;
  request.presented = presenter != nullptr;
  answer(std::move(request), false, std::move(completion));
}

std::optional<SocialAccount> SocialClient::account(const QString& platform) const {
  const auto it = accounts_.find(platform);
  return it == accounts_.end() ? std::nullopt : std::optional<SocialAccount>(it->second);
}

void SocialClient::requestUserInfo(const QString& platform, Completion completion) {
  SocialRequest request;
  request.operation = SocialOperation::UserInfo;
  request.platform = platform;
  answer(std::move(request), true, std::move(completion));
}

void SocialClient::setShareLink(const QString& platform, const QString& url, const QString& title) {
  links_[platform] = {url, title};
}

void SocialClient::share(const QString& platform, const SocialShareContent& content,
                         const std::shared_ptr<ui::ViewController>& presenter, Completion completion) {
  SocialRequest request;
  request.operation = SocialOperation::Share;
  request.platform = platform;
  request.presented = presenter != nullptr;
  request.text = content.text;
  request.imageURL = content.imageURL;
  request.hasImage = content.image != nullptr;
  if (const auto it = links_.find(platform); it != links_.end()) {
    request.url = it->second.url;
    request.title = it->second.title;
  }
  answer(std::move(request), false, std::move(completion));
}

void SocialClient::follow(const QString& platform, const QString& usid, Completion completion) {
  SocialRequest request;
  request.operation = SocialOperation::Follow;
  request.platform = platform;
  request.followUsid = usid;
  answer(std::move(request), true, std::move(completion));
}

bool SocialClient::handleOpenURL(const QUrl& url) {
  const QString scheme = url.scheme();
  QStringList ours;
  if (!keys_.wechatAppId.isEmpty()) {
    ours << keys_.wechatAppId;
  }
  if (!keys_.qqAppId.isEmpty()) {
    ours << QStringLiteral("tencent") + keys_.qqAppId;
    bool isNumber = false;
    const qulonglong id = keys_.qqAppId.toULongLong(&isNumber);
    if (isNumber) {
      ours << QStringLiteral("QQ%1").arg(id, 8, 16, QLatin1Char('0')).toUpper();
    }
  }
  if (!keys_.appKey.isEmpty()) {
    ours << QStringLiteral("wb") + keys_.appKey;
  }
  const bool handled = !scheme.isEmpty() && ours.contains(scheme, Qt::CaseInsensitive);
  if (handled) {
    handledURLs_ << url;
  }
  return handled;
}

void SocialClient::applicationDidBecomeActive() { ++becameActive_; }

void SocialClient::setInstalled(SocialApp app, bool installed) {
  if (installed) {
    installed_.insert(app);
  } else {
    installed_.erase(app);
  }
}

void SocialClient::setIdentity(const QString& platform, const SocialAccount& account) {
  identities_[platform] = account;
}

void SocialClient::queueAnswer(SocialOperation operation, const QString& platform, int responseCode) {
  queued_.push_back({{operation, platform}, responseCode});
}

void SocialClient::applyScript(const QJsonObject& script) {
  for (const auto& name : script.value(QStringLiteral("installed")).toArray()) {
    const QString app = name.toString().toLower();
    if (app == QLatin1String("wechat")) setInstalled(SocialApp::WeChat, true);
    if (app == QLatin1String("qq")) setInstalled(SocialApp::QQ, true);
    if (app == QLatin1String("weibo")) setInstalled(SocialApp::Weibo, true);
  }
  const QJsonObject accounts = script.value(QStringLiteral("accounts")).toObject();
  for (auto it = accounts.begin(); it != accounts.end(); ++it) {
    const QJsonObject fields = it.value().toObject();
    const QString usid = fields.value(QStringLiteral("usid")).toString();
    if (!hasAccounts(it.key()) || usid.isEmpty()) {
      continue;
    }
    setIdentity(it.key(), {usid, fields.value(QStringLiteral("userName")).toString(),
                           fields.value(QStringLiteral("accessToken")).toString(),
                           fields.value(QStringLiteral("iconURL")).toString()});
  }
}

void SocialClient::resetForTests() {
  keys_ = {};
  installed_.clear();
  identities_.clear();
  accounts_.clear();
  links_.clear();
  queued_.clear();
  requests_.clear();
  handledURLs_.clear();
  becameActive_ = 0;
}

std::optional<int> SocialClient::takeQueued(SocialOperation operation, const QString& platform) {
  const auto it = std::find_if(queued_.begin(), queued_.end(), [&](const auto& entry) {
    return entry.first.first == operation && entry.first.second == platform;
  });
  if (it == queued_.end()) {
    return std::nullopt;
  }
  const int code = it->second;
  queued_.erase(it);
  return code;
}

void SocialClient::answer(SocialRequest request, bool needsAccount, Completion completion) {
  const QString& platform = request.platform;
  const auto app = appOfPlatform(platform);
  const bool accountOperation = request.operation != SocialOperation::Share;
  SocialResponse response;
  if (!app || (accountOperation && !hasAccounts(platform))) {
    response = failure(platform, kSocialResponseUnknownPlatform, QStringLiteral("Unknown platform \"%1\"").arg(platform));
  } else if (!isInstalled(*app)) {
    response = failure(platform, kSocialResponseNotInstalled, QStringLiteral("%1 is not installed").arg(appName(*app)));
  } else if (needsAccount && !accounts_.count(platform)) {
    response = failure(platform, kSocialResponseNotSignedIn, QStringLiteral("Not signed in on %1").arg(platform));
  } else {
    const std::optional<int> queued = takeQueued(request.operation, platform);
    const int code = queued.value_or(kSocialResponseSuccess);
    const auto identity = identities_.find(platform);
    const bool fromIdentity = request.operation == SocialOperation::Login || request.operation == SocialOperation::UserInfo;
    if (code != kSocialResponseSuccess) {
      response = failure(platform, code,
                         code == kSocialResponseCancelled ? QStringLiteral("Cancelled")
                                                          : QStringLiteral("Refused by %1").arg(appName(*app)));
    } else if (request.operation == SocialOperation::Login && identity == identities_.end()) {
      response = failure(platform, kSocialResponseFailed, QStringLiteral("No account to sign in with on %1").arg(platform));
    } else {
      response.responseCode = kSocialResponseSuccess;
      response.platform = platform;
      if (fromIdentity) {
        if (identity != identities_.end()) {
          accounts_[platform] = identity->second;
        }
        response.account = accounts_.at(platform);
      }
    }
  }
  request.responseCode = response.responseCode;
  requests_.push_back(std::move(request));
  fnd::RunLoop::main().post([completion = std::move(completion), response = std::move(response)] {
    if (completion) {
      completion(response);
    }
  });
}

}  // namespace clients

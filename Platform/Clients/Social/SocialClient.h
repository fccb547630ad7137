#pragma once

#include "Platform/Foundation/Error.h"

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace ui {
class Image;
class ViewController;
}  // namespace ui

namespace clients {

// The platforms by the names the program uses for them.
inline const QString kSocialPlatformSina = QStringLiteral("sina");
inline const QString kSocialPlatformQQ = QStringLiteral("qq");
inline const QString kSocialPlatformQZone = QStringLiteral("qzone");
inline const QString kSocialPlatformWechatSession = QStringLiteral("wxsession");
inline const QString kSocialPlatformWechatTimeline = QStringLiteral("wxtimeline");

// The vendors' own applications on the phone; QZone goes through QQ, the timeline through WeChat.
enum class SocialApp { WeChat, QQ, Weibo };

// Response codes: 200 is success, everything else a failure whose error carries the same code.
inline constexpr int kSocialResponseSuccess = 200;
inline constexpr int kSocialResponseFailed = 5000;
inline constexpr int kSocialResponseNotInstalled = 5001;
inline constexpr int kSocialResponseUnknownPlatform = 5002;
inline constexpr int kSocialResponseNotSignedIn = 5003;
inline constexpr int kSocialResponseCancelled = 5010;

inline const QString kSocialErrorDomain = QStringLiteral("SocialClientErrorDomain");

// A signed-in platform user.
struct SocialAccount {
  QString usid;
  QString userName;
  QString accessToken;
  QString iconURL;

  friend bool operator==(const SocialAccount&, const SocialAccount&) = default;
};

struct SocialResponse {
  int responseCode = kSocialResponseFailed;
  QString platform;
  std::optional<SocialAccount> account;  // logins and user info that succeeded
  std::optional<fnd::Error> error;       // every failure

  [[nodiscard]] bool succeeded() const { return responseCode == kSocialResponseSuccess; }
};

// The program's keys with the vendors. Kept in memory only: never logged, never recorded.
struct SocialKeys {
  QString appKey;
  QString wechatAppId;
  QString wechatAppSecret;
  QString wechatURL;
  QString qqAppId;
  QString qqAppKey;
  QString qqURL;
  bool qqWebLogin = false;
  QString weiboRedirectURL;
  // Accounts offered for following, by platform name.
  QMap<QString, QString> followAccounts;
};

// What a share to one platform carries; the address and title come from that platform's settings.
struct SocialShareContent {
  QString text;
  std::shared_ptr<const ui::Image> image;
  QString imageURL;  // an image-address resource instead of a picture
};

enum class SocialOperation { Login, UserInfo, Share, Follow };

// One request as the client received it.
struct SocialRequest {
  SocialOperation operation = SocialOperation::Login;
  QString platform;
  bool presented = false;  // a presenting screen was given
  QString text;
  QString title;
  QString url;
  QString imageURL;
  bool hasImage = false;
  QString followUsid;
  int responseCode = kSocialResponseFailed;
};

// The social login and sharing client for WeChat, QQ and Weibo. There is no vendor service behind it: what is
// installed and what each request answers is scripted (by tests, or by the demo run from a fixed identity in
// its configuration), and every request is recorded. A request to a platform whose application is not
// installed fails with kSocialResponseNotInstalled; a login succeeds only with a scripted identity. Answers
// arrive on the main run loop, never inside the call. Main thread only.
class SocialClient final {
 public:
  using Completion = std::function<void(const SocialResponse& response)>;

  [[nodiscard]] static SocialClient& shared();

  void setKeys(SocialKeys keys);
  [[nodiscard]] const SocialKeys& keys() const { return keys_; }

  [[nodiscard]] bool isInstalled(SocialApp app) const;
  // The application behind a platform name; none for a name we do not know.
  [[nodiscard]] static std::optional<SocialApp> appOfPlatform(const QString& platform);
  // A 30-point round badge of the platform (its colour and mark), for menus offering it; none for other names.
  [[nodiscard]] static std::shared_ptr<const ui::Image> iconOfPlatform(const QString& platform);

  // Runs the platform's login (sina, qq or wxsession). On success the account joins the signed-in table.
  void login(const QString& platform, const std::shared_ptr<ui::ViewController>& presenter, Completion completion);
  // The signed-in account of a platform, if any.
  [[nodiscard]] std::optional<SocialAccount> account(const QString& platform) const;
  [[nodiscard]] const std::map<QString, SocialAccount>& accounts() const { return accounts_; }
  // Asks the platform again about its signed-in user.
  void requestUserInfo(const QString& platform, Completion completion);

  // The address and title that the next shares to a platform carry.
  void setShareLink(const QString& platform, const QString& url, const QString& title);
  void share(const QString& platform, const SocialShareContent& content,
             const std::shared_ptr<ui::ViewController>& presenter, Completion completion);
  // The signed-in user of the platform follows another account there.
  void follow(const QString& platform, const QString& usid, Completion completion);

  // A URL a vendor's application handed back: true when it is one of theirs.
  bool handleOpenURL(const QUrl& url);
  void applicationDidBecomeActive();

  // Script.
  void setInstalled(SocialApp app, bool installed);
  // What a login on the platform answers with.
  void setIdentity(const QString& platform, const SocialAccount& account);
  // The next request of this kind on the platform answers with the code (a failure unless 200).
  void queueAnswer(SocialOperation operation, const QString& platform, int responseCode);
  // {"installed": ["wechat", "qq", "weibo"], "accounts": {"<platform>": {"usid", "userName", "accessToken",
  // "iconURL"}}}: the installed applications and the identities logins answer with.
  void applyScript(const QJsonObject& script);
  void resetForTests();

  // Records.
  [[nodiscard]] const std::vector<SocialRequest>& requests() const { return requests_; }
  [[nodiscard]] const QList<QUrl>& handledURLs() const { return handledURLs_; }
  [[nodiscard]] int becameActiveCount() const { return becameActive_; }

 private:
  SocialClient() = default;

  struct Link {
    QString url;
    QString title;
  };

  // Checks a request against the script, records it and answers it on the main loop.
  void answer(SocialRequest request, bool needsAccount, Completion completion);
  [[nodiscard]] std::optional<int> takeQueued(SocialOperation operation, const QString& platform);

  SocialKeys keys_;
  std::set<SocialApp> installed_;
  std::map<QString, SocialAccount> identities_;
  std::map<QString, SocialAccount> accounts_;
  std::map<QString, Link> links_;
  std::vector<std::pair<std::pair<SocialOperation, QString>, int>> queued_;
  std::vector<SocialRequest> requests_;
  QList<QUrl> handledURLs_;
  int becameActive_ = 0;
};

}  // namespace clients

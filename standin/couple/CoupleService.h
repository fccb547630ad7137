#pragma once

#include "standin/common/Database.h"
#include "standin/common/Service.h"

#include <QDate>
#include <QString>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace standin {

class PushPublisher;

// The couple service on loopback: accounts of couples (one e-mail and password, a male and a female user),
// OAuth-style sign-in and refresh with expiring tokens, and the couple's notes, comments, anniversaries,
// dates, messages, settings and profile, all kept in SQLite.
class CoupleService final {
 public:
  struct Options {
    std::string databasePath = ":memory:";
    // The program's OAuth client; the stand-in program reads them from the application's configuration.
    QString clientId;
    QString clientSecret;
    double accessTokenLifetime = 7200;
  };
  struct Couple {
    qint64 loversId = 0;
    qint64 maleId = 0;
    qint64 femaleId = 0;
    QString email;
  };
  struct Tokens {
    QString accessToken;
    QString refreshToken;
  };

  // Server codes of the envelope.
  static constexpr int kRetMissingParameter = 10001;
  static constexpr int kRetBadParameter = 10002;
  static constexpr int kRetForbidden = 10003;
  static constexpr int kRetNotFound = 10004;
  static constexpr int kRetPayloadTooLarge = 10005;
  static constexpr int kRetInternal = 500;
  // Every route takes JSON or a form; nothing the program sends comes near this.
  static constexpr std::size_t kMaxBodyBytes = 256 * 1024;
  static constexpr int kRetBadClient = 20101;
  static constexpr int kRetBadCredentials = 20102;
  static constexpr int kRetTokenInvalid = 20104;
  static constexpr int kRetTokenExpired = 20105;
  static constexpr int kRetRefreshInvalid = 20106;
  static constexpr int kRetEmailTaken = 20107;
  static constexpr int kRetNoThirdAccount = 40010;

  CoupleService();
  // Each request's reads and writes run in one transaction; a refused request changes nothing.
  explicit CoupleService(Options options);
  ~CoupleService();

  bool start(int port = 0);
  void stop();
  [[nodiscard]] Service& service() { return service_; }
  [[nodiscard]] Database& database() { return db_; }
  [[nodiscard]] const Options& options() const { return options_; }
  [[nodiscard]] QString hostAndPort() const { return service_.hostAndPort(); }

  // A couple signed up with that e-mail and password hash (lower-case hex MD5).
  Couple seedCouple(const QString& email, const QString& passwordMD5);
  Tokens issueTokens(qint64 userId);
  // Every access token issued so far expires now; refresh tokens stay good.
  void expireAccessTokens();
  [[nodiscard]] int refreshGrantCount() const { return refreshGrants_.load(); }

  // Chat accounts: each user the service creates gets one on the chat server, named by the user id, with the
  // password the application derives from the user's chat password; the account-retry call makes it again.
  // Without a maker (no chat server in this run) nothing is made.
  using ChatAccountMaker = std::function<bool(const QString& user, const QString& password)>;
  void setChatAccountMaker(ChatAccountMaker maker);
  // False when there is no such user or the chat server refused; true without a maker (nothing to make).
  bool createChatAccount(qint64 userId);
  // The chat password the application logs in with: the first 16 hex digits of the MD5 of the chat password.
  [[nodiscard]] static QString chatLoginPassword(const QString& imPwd);

  // Pushes to a phone, as the real service does through the push vendor: the payload goes to the alias of the
  // user's id. One asked for inside pushingTransaction (every request of this service and of the community
  // runs in one) goes out once that transaction has been committed, and never when it was rolled back.
  // Without a publisher (no broker in this run) nothing is sent.
  void setPushPublisher(std::shared_ptr<PushPublisher> publisher);
  void pushToUser(qint64 userId, const QJsonObject& payload);
  void pushToPartnerOf(qint64 userId, const QJsonObject& payload);
  [[nodiscard]] qint64 partnerOf(qint64 userId);
  // Runs `body` as one transaction of `db`, kept when it answers true, with the pushes it asks for held back
  // until then.
  void pushingTransaction(Database& db, const std::function<bool()>& body);

  // The reminders the service pushes on a day: a user's birthday to the partner (kind 4), and every anniversary
  // falling on it to both partners (kind 5, with its id and description). Each goes out once per user and day,
  // however often the day is run; answers how many went out.
  int runDailyReminders(const QDate& day);

  // For the route files.
  [[nodiscard]] std::optional<qint64> authenticate(const Call& call, Reply& refusal);
  [[nodiscard]] bool checkClient(const Call& call) const;
  [[nodiscard]] QJsonObject userJSON(qint64 userId);
  [[nodiscard]] std::optional<QJsonObject> userRow(qint64 userId);
  [[nodiscard]] qint64 loversOf(qint64 userId);
  [[nodiscard]] QJsonObject signinData(qint64 userId, const Tokens& tokens);
  Couple createCouple(const QString& email, const QString& passwordMD5);
  void countRefreshGrant() { ++refreshGrants_; }
  [[nodiscard]] static qint64 nowSeconds();

 private:
  void createSchema();
  void publishPush(qint64 userId, const QByteArray& payload);
  void registerRoutes();

  Options options_;
  Database db_;
  Service service_{"couple"};
  std::atomic<int> refreshGrants_{0};
  std::mutex chatMutex_;
  ChatAccountMaker chatAccountMaker_;
  std::mutex pushMutex_;
  std::shared_ptr<PushPublisher> pushPublisher_;
};

// Route groups, one file each.
void registerAccountRoutes(CoupleService& couple);
void registerContentRoutes(CoupleService& couple);
void registerDiscoverRoutes(CoupleService& couple);
void registerDatingRoutes(CoupleService& couple);
void registerFeedRoutes(CoupleService& couple);
void registerMemoryRoutes(CoupleService& couple);
void registerMiscRoutes(CoupleService& couple);
void registerPushRoutes(CoupleService& couple);
void registerStaticPageRoutes(CoupleService& couple);
void registerWebPageRoutes(CoupleService& couple);
void registerQRNoteRoutes(CoupleService& couple);

}  // namespace standin

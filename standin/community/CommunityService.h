#pragma once

#include "standin/common/Database.h"
#include "standin/common/Service.h"

#include <QJsonObject>
#include <QString>

#include <atomic>
#include <cstddef>
#include <optional>
#include <string>

namespace standin {

class CoupleService;

// The community service on loopback: groves and banners, trees with pictures, buds and sub-buds, praise,
// favourites, reports and appeals, search, scores and ranks, and the replies and notices for each user, kept
// in SQLite. It takes the couple service's access tokens: a community user belongs to one partner of a couple
// and is made when that partner first sends a nickname. Writes (POST) must carry udid and its udkey.
class CommunityService final {
 public:
  struct Options {
    std::string databasePath = ":memory:";
    // The check value's salt; the stand-in program reads it from the application's configuration.
    QString requestSalt;
    // A few groves, banners, trees and buds so a fresh service has something to show.
    bool seed = true;
  };

  // Server codes of the envelope, the community's own.
  static constexpr int kRetNoCommunityUser = 30001;
  static constexpr int kRetBadUdkey = 30002;
  static constexpr int kRetBadNickname = 30003;
  static constexpr int kRetNotFound = 30004;
  static constexpr int kRetForbidden = 30005;
  static constexpr int kRetBadParameter = 30006;
  static constexpr int kRetMissingParameter = 30007;
  static constexpr int kRetPayloadTooLarge = 30008;
  static constexpr int kRetInternal = 500;
  // A tree or bud that was pulled up.
  static constexpr int kRetGone = 20013;
  static constexpr std::size_t kMaxBodyBytes = 256 * 1024;

  CommunityService(CoupleService& couple, Options options);
  ~CommunityService();

  bool start(int port = 0) { return service_.start(port); }
  void stop() { service_.stop(); }
  [[nodiscard]] Service& service() { return service_; }
  [[nodiscard]] Database& database() { return db_; }
  [[nodiscard]] QString hostAndPort() const { return service_.hostAndPort(); }
  [[nodiscard]] const Options& options() const { return options_; }

  // The signed-in partner of a request: the couple service's user id, couple and gender.
  struct Caller {
    qint64 coupleUserId = 0;
    qint64 loversId = 0;
    qint64 gender = 0;
    // 0 until the partner has a nickname.
    qint64 userId = 0;
  };
  // Refuses with the couple service's 401 codes, a missing `via`, or a POST whose udkey does not match.
  [[nodiscard]] Caller authenticate(const Call& call);
  [[nodiscard]] QString udkeyFor(const QString& udid) const;

  // A community user for a couple's partner, made directly (tests, the demo); answers its id.
  qint64 seedUser(qint64 coupleUserId, qint64 loversId, qint64 gender, const QString& prefix, const QString& suffix);
  // Pushes to the phone of the partner a community user belongs to, once the request's transaction has been
  // committed (a user of no couple has no phone to reach).
  void pushToUser(qint64 userId, const QJsonObject& payload);
  // The demo couple's own community life: a tree of the user's that the partner and another user answered, and
  // the user's bud on a seeded tree that its owner answered, each with the message the service keeps for the
  // author (not pushed: no phone listens yet). Answers the user's tree.
  qint64 seedDemoConversation(qint64 userId, qint64 partnerId);
  // For buds seeded straight into the tables: the message the bud's tree owner would have been kept, one per
  // bud on the user's trees written by someone else (not pushed).
  void seedBudMessages(qint64 ownerUserId);
  // The couple's kept messages wait for the next fetch again: a demo run starts from new phones, and each of
  // them shows the demo's messages once more.
  void redeliverMessages(qint64 loversId);
  // While set, profile replies carry the user without "stats", as a service that cannot count them answers.
  void setProfileStatsLeftOut(bool leftOut) { profileStatsLeftOut_ = leftOut; }
  [[nodiscard]] bool profileStatsLeftOut() const { return profileStatsLeftOut_; }
  // A broadcast every user receives on the next message fetch.
  qint64 addBroadcast(const QString& title, const QString& content, const QString& url);

  // JSON of the service's objects, for the route file.
  [[nodiscard]] QJsonObject userJSON(qint64 userId);
  [[nodiscard]] QJsonObject groveJSON(qint64 groveId);
  [[nodiscard]] QJsonObject treeJSON(const QJsonObject& row, qint64 viewerId);
  [[nodiscard]] QJsonObject budJSON(const QJsonObject& row, qint64 viewerId, bool withSubs);
  [[nodiscard]] QJsonObject subBudJSON(const QJsonObject& row);
  [[nodiscard]] static qint64 nowSeconds();

 private:
  void createSchema();
  void seedContent();

  CoupleService& couple_;
  Options options_;
  Database db_;
  Service service_{"community"};
  std::atomic<bool> profileStatsLeftOut_{false};
};

void registerCommunityRoutes(CommunityService& community);

}  // namespace standin

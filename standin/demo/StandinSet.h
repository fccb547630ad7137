#pragma once

#include "standin/community/CommunityService.h"
#include "standin/couple/CoupleService.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace standin {

class CloudStore;
class FeedbackService;
class MapWebService;
class MosquittoBroker;
class ProsodyServer;
class PushPublisher;

// The stand-in services of one run on loopback, started together and stopped together: the couple and
// community services always, the chat server, push broker, cloud store, map and feedback services when asked.
// `korrin-standin` runs one set, small (couple and community) or whole (--all); the keys each service checks
// come from the application's configuration, so the application and the stand-ins agree on them. With the push
// broker, the couple service also sends each day's birthday and anniversary reminders, as its scheduler would.
class StandinSet final {
 public:
  struct Options {
    // The application's bundled configuration: the services' keys and the hosts kept for lab and development.
    QString appConfigPath;
    CoupleService::Options couple;
    CommunityService::Options community;
    int couplePort = 0;
    int communityPort = 0;
    // Folders that must exist; empty: that server is not run.
    QString chatFolder;
    QString pushFolder;
    bool cloudStore = false;
    // Where the cloud store keeps what is uploaded; empty: in memory only.
    QString cloudFolder;
    bool map = false;
    bool feedback = false;
    // Ports by service name (as `ports` gives them) to listen on again when they are free, so a set started
    // anew comes back where the phones look for it; a port given above wins.
    std::map<std::string, int> ports;
    // Fault orders on /__standin/faults of the couple and community services.
    bool control = false;
    // Each request as one line, per service; none when empty.
    std::function<void(const std::string& line)> trace;
  };

  // The demo couple: one account, two partners (the man signs in with gender 1, the woman with 2).
  struct DemoCouple {
    QString email;
    QString password;
    CoupleService::Couple ids;
  };

  explicit StandinSet(Options options);
  ~StandinSet();
  StandinSet(const StandinSet&) = delete;
  StandinSet& operator=(const StandinSet&) = delete;

  // Reads the keys and starts every service asked for; false with a reason when one did not come up (what
  // started is stopped again).
  bool start(QString* error);
  // Stops every service and child process; safe to call twice.
  void stop();

  [[nodiscard]] CoupleService& couple() { return *couple_; }
  [[nodiscard]] CommunityService& community() { return *community_; }
  // None unless asked for and started.
  [[nodiscard]] FeedbackService* feedback() { return feedback_.get(); }

  // Signs up a couple unless one with that e-mail exists (password in clear, stored as its MD5).
  CoupleService::Couple seedCouple(const QString& email, const QString& password);
  // The demo couple, made on the first run and found again on later ones: nicknames, birthdays, a first day,
  // a few notes, the community users of both partners, and a chat account for each (made again every run,
  // so a wiped chat folder heals).
  DemoCouple seedDemo(const QString& email, const QString& password);

  // What points the application at this set: the hosts, ports and keys of every service that runs, as
  // configuration sections; `KRAppConfiguration` lays them over the bundled ones.
  [[nodiscard]] QJsonObject configurationOverride() const;
  // Writes the override, plus any extra sections, readable by the owner only; false when it cannot.
  bool writeConfiguration(const QString& path, const QJsonObject& extraSections = {}) const;
  // "name host:port" lines, one per running service: couple and community first.
  [[nodiscard]] QStringList addresses() const;
  // The port of every running service by name.
  [[nodiscard]] std::map<std::string, int> ports() const;

 private:
  [[nodiscard]] QString configured(const QString& section, const QString& key) const;
  [[nodiscard]] int preferredPort(const std::string& name) const;
  void runReminders();

  Options options_;
  QJsonObject appConfig_;
  std::unique_ptr<CoupleService> couple_;
  std::unique_ptr<CommunityService> community_;
  std::unique_ptr<ProsodyServer> chat_;
  std::unique_ptr<MosquittoBroker> push_;
  std::shared_ptr<PushPublisher> publisher_;
  std::unique_ptr<CloudStore> cloud_;
  std::unique_ptr<MapWebService> map_;
  std::unique_ptr<FeedbackService> feedback_;
  bool started_ = false;
  std::thread reminders_;
  std::mutex remindersMutex_;
  std::condition_variable remindersWake_;
  bool remindersStop_ = false;
};

}  // namespace standin

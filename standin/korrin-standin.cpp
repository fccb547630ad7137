// The couple service stand-in as a program of its own, for the demo run and for poking at by hand. The
// community service runs beside it on a port of its own and takes the couple service's tokens.
#include "standin/chat/ProsodyServer.h"
#include "standin/community/CommunityService.h"
#include "standin/couple/CoupleService.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void onSignal(int) { stopRequested = 1; }

void usage() {
  std::printf(
      "usage: korrin-standin [--port N] [--db FILE] [--config FILE] [--client-id ID] [--client-secret SECRET]\n"
      "                      [--token-lifetime SECONDS] [--seed EMAIL:PASSWORD] [--write-config FILE]\n"
      "                      [--chat FOLDER] [--control] [--quiet] [--community-port N] [--community-db FILE]\n"
      "Serves the couple service on 127.0.0.1. --port 0 (the default) picks a free port; the first line\n"
      "printed is \"listening 127.0.0.1:PORT\". The OAuth client comes from the application's configuration\n"
      "(--config, default Resources/config/korrin.json) unless given. --seed signs up a couple (password in\n"
      "clear, stored as its MD5). --db keeps the data in a file across runs (default: in memory).\n"
      "--write-config writes a configuration override that points the application's couple-service hosts\n"
      "here; run the application with KORRIN_CONFIG=FILE. --control accepts fault orders on\n"
      "POST /__standin/faults (JSON: kind status|delay|malformed|ret, path_prefix, method, count, status, ret,\n"
      "msg, delay) and clears them on DELETE /__standin/faults.\n"
      "The community service listens too (--community-port, default a free port; a line \"community\n"
      "127.0.0.1:PORT\" follows the first), with seeded groves and trees; --write-config also points the\n"
      "application's community hosts there.\n"
      "--chat runs the chat server (prosody) from FOLDER on a free loopback port, before the seed, and makes\n"
      "every user's chat account there; a line \"chat 127.0.0.1:PORT\" then follows the community line.\n");
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  standin::CoupleService::Options options;
  int port = 0;
  int communityPort = 0;
  standin::CommunityService::Options communityOptions;
  bool quiet = false;
  bool control = false;
  QString seed;
  QString config = QStringLiteral(KORRIN_DEFAULT_RESOURCES_DIR "/config/korrin.json");
  QString writeConfig;
  QString chatFolder;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto next = [&]() -> std::string {
      if (i + 1 >= argc) {
        usage();
        std::exit(2);
      }
      return argv[++i];
    };
    if (arg == "--port") {
      port = std::stoi(next());
    } else if (arg == "--db") {
      options.databasePath = next();
    } else if (arg == "--config") {
      config = QString::fromStdString(next());
    } else if (arg == "--client-id") {
      options.clientId = QString::fromStdString(next());
    } else if (arg == "--client-secret") {
      options.clientSecret = QString::fromStdString(next());
    } else if (arg == "--token-lifetime") {
      options.accessTokenLifetime = std::stod(next());
    } else if (arg == "--seed") {
      seed = QString::fromStdString(next());
    } else if (arg == "--write-config") {
      writeConfig = QString::fromStdString(next());
    } else if (arg == "--chat") {
      chatFolder = QString::fromStdString(next());
    } else if (arg == "--control") {
      control = true;
    } else if (arg == "--community-port") {
      communityPort = std::stoi(next());
    } else if (arg == "--community-db") {
      communityOptions.databasePath = next();
    } else if (arg == "--quiet") {
      quiet = true;
    } else {
      usage();
      return arg == "--help" || arg == "-h" ? 0 : 2;
    }
  }

  QFile file(config);
  QJsonObject section;
  QJsonObject communitySection;
  if (file.open(QIODevice::ReadOnly)) {
    const QJsonObject all = QJsonDocument::fromJson(file.readAll()).object();
    section = all["couple_service"].toObject();
    communitySection = all["community_service"].toObject();
    communityOptions.requestSalt = communitySection["request_salt"].toString();
    if (options.clientId.isEmpty()) {
      options.clientId = section["client_id"].toString();
    }
    if (options.clientSecret.isEmpty()) {
      options.clientSecret = section["client_secret"].toString();
    }
  }
  if (options.clientId.isEmpty() || options.clientSecret.isEmpty()) {
    std::fprintf(stderr, "korrin-standin: no client id/secret (configuration %s unreadable?)\n",
                 config.toLocal8Bit().constData());
    return 2;
  }

  standin::CoupleService couple(options);
  std::unique_ptr<standin::ProsodyServer> chat;
  if (!chatFolder.isEmpty()) {
    chat = std::make_unique<standin::ProsodyServer>(chatFolder);
    if (!chat->start()) {
      std::fprintf(stderr, "korrin-standin: the chat server did not start (see %s)\n",
                   chat->logPath().toLocal8Bit().constData());
      return 1;
    }
    couple.setChatAccountMaker(
        [server = chat.get()](const QString& user, const QString& password) { return server->registerAccount(user, password); });
  }
  if (!seed.isEmpty()) {
    const auto colon = seed.indexOf(QLatin1Char(':'));
    const QString email = seed.left(colon);
    const QString password = colon < 0 ? QString() : seed.mid(colon + 1);
    const auto md5 = QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Md5).toHex();
    if (!couple.database().queryOne("SELECT id FROM lovers WHERE email = ?", {email})) {
      couple.seedCouple(email, QString::fromLatin1(md5));
    }
  }
  standin::CommunityService community(couple, communityOptions);
  if (control) {
    couple.service().enableControlRoutes();
    community.service().enableControlRoutes();
  }
  if (!quiet) {
    couple.service().setTrace([](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); });
    community.service().setTrace([](const std::string& line) { std::fprintf(stderr, "community %s\n", line.c_str()); });
  }
  // Before the address is announced, so a caller's stop can never come too early.
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  if (!couple.start(port)) {
    std::fprintf(stderr, "korrin-standin: cannot listen on 127.0.0.1:%d\n", port);
    return 1;
  }
  if (!community.start(communityPort)) {
    std::fprintf(stderr, "korrin-standin: cannot listen on 127.0.0.1:%d\n", communityPort);
    return 1;
  }
  if (!writeConfig.isEmpty()) {
    // The application always talks to the production host; lab and development stay as configured.
    const QJsonArray configured = section["hosts"].toArray();
    const QJsonObject overrides{
        {QStringLiteral("couple_service"),
         QJsonObject{{QStringLiteral("scheme"), QStringLiteral("http")},
                     {QStringLiteral("hosts"), QJsonArray{couple.hostAndPort(), configured.at(1), configured.at(2)}}}},
        {QStringLiteral("community_service"),
         QJsonObject{
             {QStringLiteral("scheme"), QStringLiteral("http")},
             {QStringLiteral("hosts"), QJsonArray{community.hostAndPort(), communitySection["hosts"].toArray().at(1),
                                                  communitySection["hosts"].toArray().at(2)}},
             {QStringLiteral("request_salt"), communityOptions.requestSalt},
             {QStringLiteral("user_id_salt"), communitySection["user_id_salt"]}}}};
    QFile out(writeConfig);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(QJsonDocument(overrides).toJson()) < 0) {
      std::fprintf(stderr, "korrin-standin: cannot write %s\n", writeConfig.toLocal8Bit().constData());
      return 1;
    }
  }
  std::printf("listening %s\n", couple.hostAndPort().toUtf8().constData());
  std::printf("community %s\n", community.hostAndPort().toUtf8().constData());
  if (chat) {
    std::printf("chat %s:%d\n", standin::ProsodyServer::host().toUtf8().constData(), chat->port());
  }
  std::fflush(stdout);

  while (stopRequested == 0) {
    // A short nap rather than pause(): a signal between the check and the wait would be missed.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  community.stop();
  couple.stop();
  if (chat) {
    chat->stop();
  }
  return 0;
}

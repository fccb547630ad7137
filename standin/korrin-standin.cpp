// The stand-in services as a program of their own, for the demo run and for poking at by hand: the couple and
// community services, and with --all every other service the application talks to, with a demo couple.
#include "standin/demo/StandinSet.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void onSignal(int) { stopRequested = 1; }

const char* const kDemoEmail = "demo@korrin.test";
const char* const kDemoPassword = "korrin520";

void usage() {
  std::printf(
      "usage: korrin-standin [--all FOLDER] [--port N] [--db FILE] [--config FILE] [--client-id ID]\n"
      "                      [--client-secret SECRET] [--token-lifetime SECONDS] [--seed EMAIL:PASSWORD]\n"
      "                      [--write-config FILE] [--chat FOLDER] [--control] [--quiet] [--community-port N]\n"
      "                      [--community-db FILE]\n"
      "Serves the couple service on 127.0.0.1. --port 0 (the default) picks a free port; the first line\n"
      "printed is \"listening 127.0.0.1:PORT\". The OAuth client comes from the application's configuration\n"
      "(--config, default Resources/config/korrin.json) unless given. --seed signs up a couple (password in\n"
      "clear, stored as its MD5). --db keeps the data in a file across runs (default: in memory).\n"
      "--write-config writes a configuration override that points the application at the services that run;\n"
      "run the application with KORRIN_CONFIG=FILE. --control accepts fault orders on\n"
      "POST /__standin/faults (JSON: kind status|delay|malformed|ret, path_prefix, method, count, status, ret,\n"
      "msg, delay) and clears them on DELETE /__standin/faults.\n"
      "The community service listens too (--community-port, default a free port; a line \"community\n"
      "127.0.0.1:PORT\" follows the first), with seeded groves and trees.\n"
      "--chat runs the chat server (prosody) from FOLDER on a free loopback port, before the seed, and makes\n"
      "every user's chat account there; a line \"chat 127.0.0.1:PORT\" then follows.\n"
      "--all FOLDER runs every service: the two above with their data in FOLDER, the chat server (FOLDER/chat),\n"
      "the push broker (FOLDER/push), the cloud store (uploads kept in FOLDER/cloudstore), the map and the\n"
      "feedback services, each on the port it had at the last start in FOLDER when that is free\n"
      "(FOLDER/ports.json); it seeds the demo\n"
      "couple (--seed names another), writes FOLDER/korrin.json (the man's phone) and FOLDER/partner.json\n"
      "(the woman's), and prints one \"name host:port\" line per service, the two configuration paths, the\n"
      "partners' user ids (\"demo-ids MAN WOMAN\") and \"ready\". Everything stops on SIGINT or SIGTERM;\n"
      "the data stays in FOLDER.\n"
      "With the broker the couple service pushes each day's birthday and anniversary reminders; what its\n"
      "operators would send goes out on POST /__standin/push/ (JSON: user_id, t 6|7|8|10, c, url), and\n"
      "POST /__standin/push/daily/ (JSON: date yyyy-MM-dd) runs the reminders of another day.\n");
}

bool makeFolder(const QString& path) {
  if (!QDir().mkpath(path)) return false;
  // The run's data and its demo sign-in are the owner's alone.
  return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// The ports of the last start in the run's folder: services started again listen where the phones of the run
// still look for them.
std::map<std::string, int> readPorts(const QString& path) {
  QFile file(path);
  std::map<std::string, int> ports;
  if (!file.open(QIODevice::ReadOnly)) return ports;
  const QJsonObject saved = QJsonDocument::fromJson(file.readAll()).object();
  for (auto it = saved.begin(); it != saved.end(); ++it) {
    const int port = it.value().toInt();
    if (port > 0 && port < 65536) ports[it.key().toStdString()] = port;
  }
  return ports;
}

bool writePorts(const QString& path, const std::map<std::string, int>& ports) {
  QJsonObject saved;
  for (const auto& [name, port] : ports) saved.insert(QString::fromStdString(name), port);
  QSaveFile out(path);
  return out.open(QIODevice::WriteOnly) && out.write(QJsonDocument(saved).toJson()) >= 0 && out.commit();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  standin::StandinSet::Options options;
  options.appConfigPath = QStringLiteral(KORRIN_DEFAULT_RESOURCES_DIR "/config/korrin.json");
  bool quiet = false;
  QString seed;
  QString writeConfig;
  QString allFolder;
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
      options.couplePort = std::stoi(next());
    } else if (arg == "--db") {
      options.couple.databasePath = next();
    } else if (arg == "--config") {
      options.appConfigPath = QString::fromStdString(next());
    } else if (arg == "--client-id") {
      options.couple.clientId = QString::fromStdString(next());
    } else if (arg == "--client-secret") {
      options.couple.clientSecret = QString::fromStdString(next());
    } else if (arg == "--token-lifetime") {
      options.couple.accessTokenLifetime = std::stod(next());
    } else if (arg == "--seed") {
      seed = QString::fromStdString(next());
    } else if (arg == "--write-config") {
      writeConfig = QString::fromStdString(next());
    } else if (arg == "--chat") {
      options.chatFolder = QString::fromStdString(next());
    } else if (arg == "--all") {
      allFolder = QDir(QString::fromStdString(next())).absolutePath();
    } else if (arg == "--control") {
      options.control = true;
    } else if (arg == "--community-port") {
      options.communityPort = std::stoi(next());
    } else if (arg == "--community-db") {
      options.community.databasePath = next();
    } else if (arg == "--quiet") {
      quiet = true;
    } else {
      usage();
      return arg == "--help" || arg == "-h" ? 0 : 2;
    }
  }

  if (!allFolder.isEmpty()) {
    for (const QString& folder : {allFolder, allFolder + QStringLiteral("/chat"), allFolder + QStringLiteral("/push")}) {
      if (!makeFolder(folder)) {
        std::fprintf(stderr, "korrin-standin: cannot make %s\n", folder.toLocal8Bit().constData());
        return 1;
      }
    }
    if (options.couple.databasePath == ":memory:") options.couple.databasePath = (allFolder + "/couple.db").toStdString();
    if (options.community.databasePath == ":memory:") {
      options.community.databasePath = (allFolder + "/community.db").toStdString();
    }
    options.chatFolder = allFolder + QStringLiteral("/chat");
    options.pushFolder = allFolder + QStringLiteral("/push");
    options.cloudStore = options.map = options.feedback = true;
    options.cloudFolder = allFolder + QStringLiteral("/cloudstore");
    options.ports = readPorts(allFolder + QStringLiteral("/ports.json"));
    if (seed.isEmpty()) seed = QString::fromLatin1(kDemoEmail) + u':' + QString::fromLatin1(kDemoPassword);
  }
  if (!quiet) options.trace = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };

  standin::StandinSet set(options);
  // Before anything starts, so a caller's stop can never come too early.
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  QString error;
  if (!set.start(&error)) {
    std::fprintf(stderr, "korrin-standin: %s\n", error.toLocal8Bit().constData());
    return 1;
  }

  const auto colon = seed.indexOf(u':');
  const QString email = seed.left(colon);
  const QString password = colon < 0 ? QString() : seed.mid(colon + 1);
  QStringList configs;
  standin::StandinSet::DemoCouple seeded;
  if (!allFolder.isEmpty()) {
    if (!writePorts(allFolder + QStringLiteral("/ports.json"), set.ports())) {
      std::fprintf(stderr, "korrin-standin: cannot write %s/ports.json\n", allFolder.toLocal8Bit().constData());
    }
    seeded = set.seedDemo(email, password);
    // One configuration per phone: the same services, each signing in as its own partner.
    for (const auto& [name, gender] : {std::pair{QStringLiteral("korrin.json"), 1}, std::pair{QStringLiteral("partner.json"), 2}}) {
      const QString path = allFolder + u'/' + name;
      // The phones have no receiver: they stand on the Bund, in the city the demo couple lives in, and their
      // users allow the location.
      const QJsonObject demo{{QStringLiteral("demo"), QJsonObject{{QStringLiteral("email"), email},
                                                                  {QStringLiteral("password"), password},
                                                                  {QStringLiteral("gender"), gender}}},
                             {QStringLiteral("location"),
                              QJsonObject{{QStringLiteral("fixed_position"),
                                           QJsonObject{{QStringLiteral("latitude"), 31.2400},
                                                       {QStringLiteral("longitude"), 121.4900}}},
                                          {QStringLiteral("permission_answer"), QStringLiteral("allow")}}}};
      if (!set.writeConfiguration(path, demo)) {
        std::fprintf(stderr, "korrin-standin: cannot write %s\n", path.toLocal8Bit().constData());
        return 1;
      }
      configs << path;
    }
  } else if (!seed.isEmpty()) {
    set.seedCouple(email, password);
  }
  if (!writeConfig.isEmpty() && !set.writeConfiguration(writeConfig)) {
    std::fprintf(stderr, "korrin-standin: cannot write %s\n", writeConfig.toLocal8Bit().constData());
    return 1;
  }

  std::printf("listening %s\n", set.couple().hostAndPort().toUtf8().constData());
  for (const QString& line : set.addresses()) {
    if (!line.startsWith(QLatin1String("couple "))) std::printf("%s\n", line.toUtf8().constData());
  }
  if (!allFolder.isEmpty()) {
    std::printf("config %s\npartner-config %s\n", configs.value(0).toUtf8().constData(),
                configs.value(1).toUtf8().constData());
    std::printf("demo %s (password %s; the man is one phone, the woman the partner's)\n",
                email.toUtf8().constData(), password.toUtf8().constData());
    // The chat's user names of the man and the woman, for filling their phones.
    std::printf("demo-ids %lld %lld\nready\n", static_cast<long long>(seeded.ids.maleId),
                static_cast<long long>(seeded.ids.femaleId));
  }
  std::fflush(stdout);

  while (stopRequested == 0) {
    // A short nap rather than pause(): a signal between the check and the wait would be missed.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  set.stop();
  return 0;
}

// The run as a person starts it: the stand-in program with every service and the demo couple, and the
// application program against it, offscreen. Both are the built programs, run as child processes.
#include "app/FirstFrame.h"

#include "Classes/Model/KRRestLover.h"
#include "Classes/Model/KRRestUser.h"
#include "Classes/Model/KRUserInfo.h"
#include "Platform/Foundation/KeyedUnarchiver.h"
#include "Platform/Foundation/Sandbox.h"
#include "Platform/Foundation/UserDefaults.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <httplib.h>
#include <sqlite3.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

const QString kApp = QStringLiteral(KORRIN_APP_PATH);
const QString kStandin = QStringLiteral(KORRIN_STANDIN_PATH);
const QString kDemoPhone = QStringLiteral(KORRIN_DEMO_PHONE_PATH);
constexpr int kStartMs = 60000;
// The tour takes a few minutes under the sanitizers on a quiet machine; a loaded one (the whole suite beside it)
// needs about seven, and its entry's own limit is fifteen.
constexpr int kTourMs = 720000;

QProcessEnvironment childEnvironment() {
  auto env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  // The application is built with the sanitizers too: its leak check reads our suppressions.
  // It shows web pages: Chromium's own mismatched deletes and exit leaks are allowed for, as in the web tests.
  env.insert(QStringLiteral("LSAN_OPTIONS"), QStringLiteral("suppressions=" KORRIN_TESTS_DIR "/lsan-web.supp"));
  env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("new_delete_type_mismatch=0"));
  // The hand-over socket then lives in the phone's folder, where the tests can reach it.
  env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
  return env;
}

// `korrin-standin --all FOLDER` until its "ready" line, with the lines it printed before.
class StandinRun {
 public:
  explicit StandinRun(const QString& folder) {
    process_.setProcessEnvironment(childEnvironment());
    process_.start(kStandin, {QStringLiteral("--all"), folder, QStringLiteral("--quiet")});
    QByteArray out;
    while (!out.contains("\nready\n") && process_.waitForReadyRead(kStartMs)) out += process_.readAllStandardOutput();
    for (const QString& line : QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts)) {
      const auto space = line.indexOf(u' ');
      if (space > 0) lines_.insert(line.left(space), line.mid(space + 1));
    }
    ready_ = out.contains("\nready\n");
  }
  ~StandinRun() { stop(); }

  [[nodiscard]] bool ready() const { return ready_; }
  [[nodiscard]] QString value(const QString& name) const { return lines_.value(name); }
  // SIGTERM; the exit code, or -1 when it did not end in time.
  int stop() {
    if (process_.state() == QProcess::NotRunning) return process_.exitCode();
    process_.terminate();
    if (!process_.waitForFinished(20000)) {
      process_.kill();
      process_.waitForFinished();
      return -1;
    }
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
  }

 private:
  QProcess process_;
  QMap<QString, QString> lines_;
  bool ready_ = false;
};

struct Finished {
  int code = -1;
  // How it ended, in words: its exit code, a crash, or the time-out it ran past.
  QString how;
  QString out;
  QString err;
};

// Waits for a started program to end, killing it after `timeoutMs`, and collects what it wrote.
Finished finish(QProcess& process, int timeoutMs) {
  Finished done;
  if (!process.waitForFinished(timeoutMs)) {
    process.kill();
    process.waitForFinished();
    done.how = QStringLiteral("still running after %1 s, killed").arg(timeoutMs / 1000);
  } else if (process.exitStatus() == QProcess::NormalExit) {
    done.code = process.exitCode();
    done.how = QStringLiteral("exit code %1").arg(done.code);
  } else {
    done.how = QStringLiteral("crashed (%1)").arg(process.errorString());
  }
  done.out = QString::fromUtf8(process.readAllStandardOutput());
  done.err = QString::fromUtf8(process.readAllStandardError());
  return done;
}

Finished runApp(const QStringList& args, int timeoutMs = kTourMs) {
  QProcess app;
  app.setProcessEnvironment(childEnvironment());
  app.start(kApp, args);
  return finish(app, timeoutMs);
}

// What ended a program, for a failure's message: how it ended, the last tour stop it reached, and the end of its
// stderr: a sanitizer's report whole (AddressSanitizer, LeakSanitizer and UBSan end the program with 1), else a
// failed stop's lines, else the last lines.
std::string whatEnded(const char* who, const Finished& done) {
  static const QRegularExpression report(QStringLiteral("^(==\\d+==ERROR: \\w+Sanitizer|.*: runtime error: )"),
                                         QRegularExpression::MultilineOption);
  static const QRegularExpression stop(QStringLiteral("^tour: (\\S+) "), QRegularExpression::MultilineOption);
  QString lastStop = QStringLiteral("none");
  for (auto it = stop.globalMatch(done.out); it.hasNext();) lastStop = it.next().captured(1);
  QString tail;
  if (const auto found = report.match(done.err); found.hasMatch()) {
    tail = done.err.mid(found.capturedStart());
  } else if (const auto failed = done.err.indexOf(QStringLiteral("tour: stop")); failed >= 0) {
    tail = done.err.mid(failed);
  } else {
    QStringList lines = done.err.split(u'\n');
    tail = lines.mid(std::max<qsizetype>(0, lines.size() - 40)).join(u'\n');
  }
  return QStringLiteral("%1: %2, last stop reached: %3; the end of its stderr:\n%4")
      .arg(QLatin1String(who), done.how, lastStop, tail)
      .toStdString();
}

bool near(const QImage& image, int x, int y, const QColor& expected) {
  const QColor c = image.pixelColor(x, y);
  return std::abs(c.red() - expected.red()) <= 12 && std::abs(c.green() - expected.green()) <= 12 &&
         std::abs(c.blue() - expected.blue()) <= 12;
}

// The share of a rectangle's pixels (every fourth) in a picture's strong colours rather than a flat fill or text.
double colourful(const QImage& image, const QRect& r) {
  int strong = 0;
  int all = 0;
  for (int y = r.top(); y <= r.bottom(); y += 4) {
    for (int x = r.left(); x <= r.right(); x += 4) {
      strong += image.pixelColor(x, y).hsvSaturation() > 60 ? 1 : 0;
      ++all;
    }
  }
  return all > 0 ? double(strong) / all : 0;
}

bool accepts(const QString& hostAndPort) {
  const auto colon = hostAndPort.lastIndexOf(u':');
  QTcpSocket socket;
  socket.connectToHost(hostAndPort.left(colon), hostAndPort.mid(colon + 1).toUShort());
  return socket.waitForConnected(1000);
}

// The stops the tour reached, in order, with their files.
QList<QPair<QString, QString>> reachedStops(const QString& out) {
  QList<QPair<QString, QString>> stops;
  static const QRegularExpression line(QStringLiteral("^tour: (\\S+) (/\\S+\\.png)$"), QRegularExpression::MultilineOption);
  for (auto it = line.globalMatch(out); it.hasNext();) {
    const auto match = it.next();
    stops.append({match.captured(1), match.captured(2)});
  }
  return stops;
}

qint64 count(const QString& dbPath, const char* sql) {
  sqlite3* db = nullptr;
  qint64 n = -1;
  if (sqlite3_open_v2(dbPath.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW) {
      n = sqlite3_column_int64(statement, 0);
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return n;
}

// The bundled configuration's section, as the stand-in program read it.
QJsonObject bundledSection(const char* name) {
  QFile file(QStringLiteral(KORRIN_TESTS_DIR "/../Resources/config/korrin.json"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QJsonDocument::fromJson(file.readAll()).object().value(QLatin1String(name)).toObject();
}

// The demo man, signed in to the couple service of the run as his phone would, posts a text note; answers its
// id (empty when the service refused).
QString postNoteAsDemoMan(const QString& address, const QString& text) {
  const auto colon = address.lastIndexOf(u':');
  httplib::Client service(address.left(colon).toStdString(), address.mid(colon + 1).toInt());
  const QJsonObject couple = bundledSection("couple_service");
  const auto post = [&](const std::string& path, const QJsonObject& body) {
    const auto result = service.Post(path, QJsonDocument(body).toJson().toStdString(), "application/json");
    return result ? QJsonDocument::fromJson(QByteArray::fromStdString(result->body)).object().value(QStringLiteral("data")).toObject()
                  : QJsonObject();
  };
  const QJsonObject signedIn = post("/api/v2/account/signin/",
                                    {{"client_id", couple.value(QStringLiteral("client_id"))},
                                     {"client_secret", couple.value(QStringLiteral("client_secret"))},
                                     {"grant_type", "password"},
                                     {"email", "demo@korrin.test"},
                                     {"password", QString::fromLatin1(QCryptographicHash::hash("korrin520", QCryptographicHash::Md5).toHex())},
                                     {"gender", 1},
                                     {"udid", "ios_run_test"}});
  const QString token = signedIn.value(QStringLiteral("token")).toObject().value(QStringLiteral("access_token")).toString();
  const qint64 me = signedIn.value(QStringLiteral("user")).toObject().value(QStringLiteral("male_id")).toInteger();
  if (token.isEmpty() || me <= 0) return {};
  const QJsonObject note = post(QStringLiteral("/api/v2/user/%1/note/").arg(me).toStdString(),
                                {{"content", text}, {"resource_type", 1}, {"access_token", token}, {"udid", "ios_run_test"}});
  return note.contains(QStringLiteral("id")) ? QString::number(note.value(QStringLiteral("id")).toInteger()) : QString();
}

// One set of services for the suite: starting prosody and mosquitto is the slow part.
class Run : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = std::make_unique<QTemporaryDir>();
    standin_ = std::make_unique<StandinRun>(folder_->filePath(QStringLiteral("services")));
  }
  static void TearDownTestSuite() {
    standin_.reset();
    folder_.reset();
  }
  void SetUp() override { ASSERT_TRUE(standin_->ready()) << "korrin-standin --all did not get ready"; }

  [[nodiscard]] static QString path(const QString& name) { return folder_->filePath(name); }
  [[nodiscard]] static QString config(const char* name) { return path(QStringLiteral("services/") + QLatin1String(name)); }
  // The phone as the run leaves it before its tour: its photo library (a clip among the photos) and its chat
  // filled by the demo phone tool for the demo partner `me`.
  static bool fillPhone(const QString& phone, bool man) {
    const QStringList ids = standin_->value(QStringLiteral("demo-ids")).split(u' ');
    if (ids.size() != 2) return false;
    QProcess fill;
    fill.setProcessEnvironment(childEnvironment());
    fill.start(kDemoPhone, {QStringLiteral("--data"), phone, QStringLiteral("--me"), ids[man ? 0 : 1],
                            QStringLiteral("--partner"), ids[man ? 1 : 0]});
    return fill.waitForFinished(kStartMs) && fill.exitStatus() == QProcess::NormalExit && fill.exitCode() == 0;
  }
  [[nodiscard]] static QString postNoteAsTheMan(const QString& text) { return postNoteAsDemoMan(standin_->value(QStringLiteral("listening")), text); }

  static std::unique_ptr<QTemporaryDir> folder_;
  static std::unique_ptr<StandinRun> standin_;
};

std::unique_ptr<QTemporaryDir> Run::folder_;
std::unique_ptr<StandinRun> Run::standin_;

TEST_F(Run, TourSignsInThroughTheStartScreensAndShotsEveryStop) {
  ASSERT_TRUE(fillPhone(path(QStringLiteral("phone")), true));
  const auto done = runApp({QStringLiteral("--data"), path(QStringLiteral("phone")), QStringLiteral("--config"),
                            config("korrin.json"), QStringLiteral("--tour"), path(QStringLiteral("tour"))});
  ASSERT_EQ(done.code, 0) << whatEnded("the phone", done);
  EXPECT_TRUE(done.out.contains(QStringLiteral("tour: done")));

  const auto stops = reachedStops(done.out);
  QStringList names;
  for (const auto& stop : stops) names << stop.first;
  // The first launch of a new phone: intro, start pages, a newcomer's sign-up with an avatar from the album,
  // ending under the partner invitation, and its sign-out, the demo partner's sign-in, every tab of the main
  // interface, then the screens opened over it (the chat, notes, the album picker, a clip) and back, the links,
  // and last a notice that arrives while open. The couple stops are left out without the partner's tour. Each
  // stop rested first, drawing no frame that showed nothing new (the tour fails otherwise).
  const QStringList expected{QStringLiteral("intro"), QStringLiteral("welcome"), QStringLiteral("register"),
                             QStringLiteral("sign-up-agreement"), QStringLiteral("sign-up-agreement-back"),
                             QStringLiteral("sign-up-details"), QStringLiteral("sign-up-avatar-picker"),
                             QStringLiteral("sign-up-avatar"), QStringLiteral("invite"),
                             QStringLiteral("settings-account"), QStringLiteral("signed-out"),
                             QStringLiteral("login"), QStringLiteral("main"), QStringLiteral("tab-feed"),
                             QStringLiteral("tab-community"), QStringLiteral("tab-discover"),
                             QStringLiteral("tab-settings"), QStringLiteral("chat"), QStringLiteral("composer"),
                             QStringLiteral("album-picker"), QStringLiteral("drafts"),
                             QStringLiteral("composer-pictures"), QStringLiteral("emoticons"),
                             QStringLiteral("album-picker-clip"), QStringLiteral("composer-video"),
                             QStringLiteral("composer-video-playing"), QStringLiteral("back"),
                             QStringLiteral("note-detail"), QStringLiteral("chat-record"),
                             QStringLiteral("feed-pictures"), QStringLiteral("feed-video"),
                             QStringLiteral("community-groves"), QStringLiteral("community-grove"),
                             QStringLiteral("community-search"), QStringLiteral("community-rank"),
                             QStringLiteral("settings-personalisation"), QStringLiteral("settings-profile"),
                             QStringLiteral("settings-feedback"), QStringLiteral("settings-about"),
                             QStringLiteral("settings-help"), QStringLiteral("showoff"), QStringLiteral("mall"),
                             QStringLiteral("lock"), QStringLiteral("qr-note"), QStringLiteral("memories"),
                             QStringLiteral("calendar-date-panel"), QStringLiteral("memories-folded"),
                             QStringLiteral("anniversaries"), QStringLiteral("memory-search"),
                             QStringLiteral("album"), QStringLiteral("qr-result"), QStringLiteral("poi"),
                             QStringLiteral("date-list"), QStringLiteral("date-detail"),
                             QStringLiteral("date-detail-pictures"), QStringLiteral("community-notifications"),
                             QStringLiteral("community-bud"), QStringLiteral("community-profile"),
                             QStringLiteral("community-plant"), QStringLiteral("community-back"),
                             QStringLiteral("community-tree"), QStringLiteral("community-reply"),
                             QStringLiteral("link-grove"), QStringLiteral("link-tree"), QStringLiteral("link-web"),
                             QStringLiteral("message-centre"), QStringLiteral("discover-companion"),
                             QStringLiteral("chat-conversation"), QStringLiteral("notice"),
                             QStringLiteral("notice-page")};
  ASSERT_EQ(names, expected);

  QMap<QString, QImage> shots;
  for (int i = 0; i < stops.size(); ++i) {
    const QString expectedFile = QStringLiteral("%1-%2.png").arg(i + 1, 2, 10, QLatin1Char('0')).arg(stops[i].first);
    EXPECT_EQ(QFileInfo(stops[i].second).fileName(), expectedFile);
    const QImage image(stops[i].second);
    ASSERT_FALSE(image.isNull()) << stops[i].second.toStdString();
    shots.insert(stops[i].first, image);
  }
  // Pixel probes at the phone's 2x scale (375 by 667 points).
  for (const auto& shot : shots) ASSERT_EQ(shot.size(), QSize(750, 1334));
  const QColor sky(93, 210, 255);
  const QColor grey(136, 136, 136);
  // The intro's first page: its dot lit, the second not.
  EXPECT_TRUE(near(shots["intro"], 333, 1223, QColor(255, 143, 171)));
  EXPECT_TRUE(near(shots["intro"], 361, 1223, QColor(221, 221, 221)));
  // The welcome page's gradient runs from sky blue to pink, under the white log-in button.
  EXPECT_TRUE(near(shots["welcome"], 375, 2, sky));
  EXPECT_TRUE(near(shots["welcome"], 375, 1330, QColor(254, 174, 197)));
  EXPECT_TRUE(near(shots["welcome"], 200, 897, Qt::white));
  // The user agreement in the browser under the sky bar: the stand-in's page in dark text on white; and back on
  // the sign-up page as it was.
  EXPECT_TRUE(near(shots["sign-up-agreement"], 375, 60, sky));
  int agreementText = 0;
  for (int y = 140; y < 700; y += 2) {
    for (int x = 0; x < 750; x += 2) agreementText += shots["sign-up-agreement"].pixelColor(x, y).lightness() < 120 ? 1 : 0;
  }
  EXPECT_GT(agreementText, 300);
  EXPECT_TRUE(near(shots["sign-up-agreement"], 740, 1000, Qt::white));
  for (const QPoint& p : {QPoint(375, 60), QPoint(20, 300), QPoint(375, 1000)}) {
    EXPECT_TRUE(near(shots["sign-up-agreement-back"], p.x(), p.y(), shots["register"].pixelColor(p))) << p.x() << "," << p.y();
  }
  // The log-in form's panel, the e-mail typed in white on it.
  EXPECT_TRUE(near(shots["login"], 660, 300, sky));
  int typed = 0;
  for (int x = 140; x < 420; ++x) typed += shots["login"].pixelColor(x, 265).lightness() > 235 ? 1 : 0;
  EXPECT_GT(typed, 20);
  // The main interface: the sky bar on top, and in the tab bar the selected tab's icon in sky, the others grey.
  EXPECT_TRUE(near(shots["main"], 375, 60, sky));
  const struct {
    const char* stop;
    int x;
    int y;
  } icons[] = {{"tab-feed", 75, 1245}, {"tab-community", 225, 1262}, {"tab-discover", 525, 1240}, {"tab-settings", 675, 1240}};
  for (const auto& shot : icons) {
    for (const auto& icon : icons) {
      EXPECT_TRUE(near(shots[shot.stop], icon.x, icon.y, icon.stop == shot.stop ? sky : grey))
          << shot.stop << " at the icon of " << icon.stop;
    }
  }
  // Over the main interface: the chat's grey page under the sky bar with the phone's history, his sky bubbles on
  // the right and her white ones on the left; the composer's white page with the typed note in dark strokes; the
  // album picker's camera tile and its sky confirm button; back on the feed with its tab lit and no keyboard left
  // over the list.
  EXPECT_TRUE(near(shots["chat"], 375, 20, sky));
  EXPECT_TRUE(near(shots["chat"], 4, 700, QColor(242, 242, 242)));
  int hisBubbles = 0;
  int herBubbles = 0;
  for (int y = 200; y < 1200; y += 2) {
    for (int x = 0; x < 750; x += 2) {
      hisBubbles += x >= 375 && near(shots["chat"], x, y, sky) ? 1 : 0;
      herBubbles += x < 375 && shots["chat"].pixelColor(x, y) == QColor(Qt::white) ? 1 : 0;
    }
  }
  EXPECT_GT(hisBubbles, 1000);
  EXPECT_GT(herBubbles, 1000);
  EXPECT_TRUE(near(shots["composer"], 375, 600, QColor(242, 242, 242)));
  int strokes = 0;
  for (int x = 20; x < 360; ++x) strokes += shots["composer"].pixelColor(x, 160).lightness() < 100 ? 1 : 0;
  EXPECT_GT(strokes, 20);
  EXPECT_TRUE(near(shots["album-picker"], 20, 160, QColor(238, 238, 238)));
  // Beside the camera tile, the phone's newest photo.
  EXPECT_FALSE(near(shots["album-picker"], 310, 160, QColor(238, 238, 238)));
  EXPECT_TRUE(near(shots["album-picker"], 740, 1215, sky));
  // The drafts box lists the draft the tour kept, a white row under the bar with its text icon; the composer
  // shows the two photos' colours in its picture panel, then the emoticon keyboard's first face.
  EXPECT_TRUE(near(shots["drafts"], 375, 200, Qt::white));
  EXPECT_FALSE(near(shots["drafts"], 375, 700, Qt::white));
  // The scanned QR note as the note detail's card: a white card with its text in dark strokes.
  int qrStrokes = 0;
  for (int y = 240; y < 290; y += 2) {
    for (int x = 30; x < 720; x += 2) qrStrokes += shots["qr-note"].pixelColor(x, y).lightness() < 110 ? 1 : 0;
  }
  EXPECT_GT(qrStrokes, 40);
  EXPECT_TRUE(near(shots["qr-note"], 375, 220, Qt::white));
  EXPECT_FALSE(near(shots["qr-note"], 375, 600, Qt::white));
  EXPECT_TRUE(near(shots["composer-pictures"], 100, 1000, QColor(70, 160, 220)));
  EXPECT_TRUE(near(shots["composer-pictures"], 230, 1000, QColor(240, 200, 120)));
  int faces = 0;
  for (int x = 60; x < 700; x += 4) faces += shots["emoticons"].pixelColor(x, 980).saturation() > 120 ? 1 : 0;
  EXPECT_GT(faces, 10);
  // Back on the feed, over one of its white note cards.
  EXPECT_TRUE(near(shots["back"], 650, 1000, Qt::white));
  EXPECT_TRUE(near(shots["back"], 75, 1245, sky));
  EXPECT_TRUE(near(shots["back"], 675, 1240, grey));
  // A note's detail: its white card under the bar, the partner's comment in dark strokes below it, the reply bar
  // at the bottom; the saved chat: the saver's bubble in pink on the right, the partner's white on the left.
  EXPECT_TRUE(near(shots["note-detail"], 375, 220, Qt::white));
  int comment = 0;
  for (int y = 300; y < 1100; y += 2) {
    for (int x = 110; x < 400; ++x) comment += shots["note-detail"].pixelColor(x, y).lightness() < 100 ? 1 : 0;
  }
  EXPECT_GT(comment, 10);
  EXPECT_TRUE(near(shots["note-detail"], 745, 1250, QColor(247, 247, 247)));
  // The saved chat as chat rows: the saver's bubble in his colour on the right, hers white on the left.
  EXPECT_TRUE(near(shots["chat-record"], 600, 340, QColor(93, 210, 255)));
  EXPECT_TRUE(near(shots["chat-record"], 360, 465, Qt::white));
  // The community: a white grove row under the carousel; a grove dimmed by its one-time plant guide; the search's
  // match in red; the rank list's own white band over its grey rows.
  EXPECT_TRUE(near(shots["community-groves"], 600, 580, Qt::white));
  EXPECT_LT(shots["community-grove"].pixelColor(375, 1000).lightness(), 140);
  int red = 0;
  for (int y = 140; y < 200; ++y) {
    for (int x = 0; x < 750; ++x) {
      const QColor c = shots["community-search"].pixelColor(x, y);
      red += c.red() > 200 && c.green() < 90 && c.blue() < 90 ? 1 : 0;
    }
  }
  EXPECT_GT(red, 20);
  EXPECT_TRUE(near(shots["community-rank"], 375, 20, sky));
  EXPECT_TRUE(near(shots["community-rank"], 375, 140, Qt::white));
  EXPECT_TRUE(near(shots["community-rank"], 300, 350, QColor(0xF5, 0xF7, 0xFA)));
  // The settings pages under the sky bar: white rows on the grey page, the feedback input bar at the bottom,
  // the about page's row below its version line.
  const auto whiteRun = [&](const char* stop, int y) {
    int white = 0;
    for (int x = 0; x < 750; ++x) white += shots[stop].pixelColor(x, y) == QColor(Qt::white) ? 1 : 0;
    return white;
  };
  for (const char* stop : {"settings-personalisation", "settings-profile", "settings-feedback", "settings-about"}) {
    EXPECT_TRUE(near(shots[stop], 375, 60, sky)) << stop;
  }
  // Somewhere under the bar a white row crosses the page.
  const auto whiteRow = [&](const char* stop) {
    int best = 0;
    for (int y = 140; y < 700; y += 10) best = std::max(best, whiteRun(stop, y));
    return best;
  };
  EXPECT_GT(whiteRow("settings-personalisation"), 400);
  EXPECT_GT(whiteRow("settings-profile"), 400);
  EXPECT_TRUE(near(shots["settings-feedback"], 4, 1288, QColor(244, 244, 246)));
  EXPECT_GT(whiteRun("settings-about", 528), 400);
  EXPECT_TRUE(near(shots["settings-about"], 20, 300, QColor(242, 242, 242)));
  // The show-off page: the white panel under the photo, filling the bottom of the screen.
  EXPECT_TRUE(near(shots["showoff"], 10, 1320, Qt::white));
  EXPECT_FALSE(near(shots["showoff"], 10, 400, Qt::white));
  // The mall page drawn by the web engine under the bar: its goods picture; the lock with two of four dots lit.
  EXPECT_FALSE(near(shots["mall"], 200, 300, Qt::white));
  EXPECT_TRUE(near(shots["lock"], 2 * (50 + 16 + 66 + 22), 2 * (64 + 78 + 22), QColor(224, 36, 94)));
  EXPECT_FALSE(near(shots["lock"], 2 * (50 + 16 + 2 * 66 + 22), 2 * (64 + 78 + 22), QColor(224, 36, 94)));
  // The memories: the day header's sky side bar under the month grid, then right under the folded week row; the
  // grey list background below both; the album's and the anniversaries' grey pages under the sky bar.
  EXPECT_TRUE(near(shots["memories"], 4, 825, sky));
  EXPECT_TRUE(near(shots["memories"], 375, 600, Qt::white));
  EXPECT_TRUE(near(shots["memories-folded"], 4, 400, sky));
  EXPECT_TRUE(near(shots["memories-folded"], 375, 1200, QColor(240, 240, 240)));
  EXPECT_TRUE(near(shots["anniversaries"], 375, 20, sky));
  EXPECT_TRUE(near(shots["anniversaries"], 375, 1000, QColor(242, 242, 242)));
  // The couple's anniversaries listed rather than the empty list's line; the search's found note, a white card.
  EXPECT_FALSE(near(shots["anniversaries"], 375, 506, QColor(242, 242, 242)));
  EXPECT_TRUE(near(shots["memory-search"], 375, 220, Qt::white));
  EXPECT_TRUE(near(shots["album"], 740, 1300, QColor(242, 242, 242)));
  // Pictures drawn where pictures belong: the album's thumbnails, the mall's product, the feed's nine pictures and
  // its clip's first frame, the passed date's two pictures and the linked tree's; the clip in the album picker
  // and the composer, then playing full screen with no back button over its black top.
  EXPECT_GT(colourful(shots["album"], QRect(170, 260, 556, 556)), 0.5);
  // The couple's photo on the feed's cover (the default's pale hearts are far less colourful), the companion
  // page's first film poster.
  EXPECT_GT(colourful(shots["tab-feed"], QRect(0, 140, 750, 400)), 0.7);
  EXPECT_GT(colourful(shots["discover-companion"], QRect(30, 1100, 200, 230)), 0.5);
  EXPECT_GT(colourful(shots["mall"], QRect(0, 130, 750, 436)), 0.3);  // the goods picture, below the bar
  EXPECT_GT(colourful(shots["feed-pictures"], QRect(40, 450, 670, 550)), 0.5);
  EXPECT_GT(colourful(shots["feed-video"], QRect(140, 600, 470, 250)), 0.5);
  EXPECT_GT(colourful(shots["date-detail-pictures"], QRect(96, 610, 258, 116)), 0.5);
  EXPECT_GT(colourful(shots["link-tree"], QRect(30, 430, 490, 230)), 0.5);
  EXPECT_GT(colourful(shots["album-picker-clip"], QRect(8, 96, 176, 176)), 0.5);
  EXPECT_GT(colourful(shots["composer-video"], QRect(215, 958, 320, 320)), 0.5);
  EXPECT_GT(colourful(shots["composer-video-playing"], QRect(0, 100, 750, 700)), 0.5);
  for (int x = 4; x < 200; x += 4) EXPECT_TRUE(near(shots["composer-video-playing"], x, 44, Qt::black)) << x;
  // The community user's pages under the sky bar: the notification centre's rows, the profile's white rows,
  // the title typed on the planting screen; then the groves page again.
  for (const char* stop : {"community-notifications", "community-profile", "community-plant", "community-back"}) {
    EXPECT_TRUE(near(shots[stop], 700, 20, sky)) << stop;
  }
  // The notification centre's first reply: the sender's head image at the row's left, the name beside it.
  const QImage& notices = shots["community-notifications"];
  EXPECT_FALSE(near(notices, 50, 2 * (64 + 27), Qt::white));
  int name = 0;
  for (int x = 100; x < 250; ++x) {
    for (int y = 2 * (64 + 11); y < 2 * (64 + 24); y += 2) name += notices.pixelColor(x, y).lightness() < 200 ? 1 : 0;
  }
  EXPECT_GT(name, 20);
  EXPECT_TRUE(near(shots["community-profile"], 375, 2 * (64 + 10 + 22), Qt::white));
  int title = 0;
  for (int x = 40; x < 500; ++x) title += shots["community-plant"].pixelColor(x, 2 * (64 + 18)).lightness() < 120 ? 1 : 0;
  EXPECT_GT(title, 10);
  // The scanned video code: its grey tile across the middle of the page, 20 points from the left edge.
  EXPECT_TRUE(near(shots["qr-result"], 60, 667, QColor(170, 170, 170)));
  EXPECT_FALSE(near(shots["qr-result"], 20, 667, QColor(170, 170, 170)));
  // The place list: the nearest place's name, dark on its white row under the bar.
  const QImage& poi = shots["poi"];
  EXPECT_TRUE(near(poi, 700, 2 * (64 + 22), Qt::white));
  bool nameDrawn = false;
  for (int x = 20; x < 400 && !nameDrawn; ++x) nameDrawn = poi.pixelColor(x, 2 * (64 + 22)).lightness() < 110;
  EXPECT_TRUE(nameDrawn);
  // The date plans: the month's grey header under the sky bar, the first card's white rows under its waves; the
  // detail's one card on the grey page.
  EXPECT_TRUE(near(shots["date-list"], 375, 20, sky));
  EXPECT_TRUE(near(shots["date-list"], 8, 220, QColor(242, 242, 242)));
  EXPECT_TRUE(near(shots["date-list"], 28, 560, Qt::white));
  EXPECT_TRUE(near(shots["date-list"], 700, 420, sky));
  EXPECT_TRUE(near(shots["date-detail"], 375, 20, sky));
  EXPECT_TRUE(near(shots["date-detail"], 28, 440, Qt::white));
  EXPECT_TRUE(near(shots["date-detail"], 375, 1000, QColor(242, 242, 242)));
  // The tree: the sky bar over the white tree card; the reply: the keyboard up under the bar with the text.
  EXPECT_TRUE(near(shots["community-tree"], 375, 20, sky));
  EXPECT_TRUE(near(shots["community-tree"], 700, 300, Qt::white));
  EXPECT_FALSE(near(shots["community-reply"], 375, 1250, Qt::white));
  EXPECT_TRUE(near(shots["community-reply"], 375, 20, sky));
  // The discover tab's grouped rows: a white row under the bar, the grey page between the sections. The
  // notification centre of a couple without messages: its pale empty-state picture in the middle. The companion
  // page's pale weather card under the bar.
  EXPECT_TRUE(near(shots["tab-discover"], 375, 212, Qt::white));
  EXPECT_TRUE(near(shots["tab-discover"], 375, 364, QColor(242, 242, 242)));
  EXPECT_TRUE(near(shots["message-centre"], 375, 60, sky));
  int pale = 0;
  for (int y = 400; y < 1000; ++y) pale += near(shots["message-centre"], 375, y, QColor(0xCC, 0xCC, 0xCC)) ? 1 : 0;
  EXPECT_TRUE(pale > 20 || near(shots["message-centre"], 375, 188, Qt::white));
  EXPECT_TRUE(near(shots["discover-companion"], 375, 60, sky));
  EXPECT_TRUE(near(shots["discover-companion"], 400, 728, QColor(0xF9, 0xF9, 0xF9)));
  // The chat's conversation, the phone's own history below the tour's: her pending invitation's sky band on the
  // left with its white body, his sky bubble on the right and her white one on the left, on the grey page.
  EXPECT_TRUE(near(shots["chat-conversation"], 375, 20, sky));
  EXPECT_TRUE(near(shots["chat-conversation"], 200, 420, sky));
  EXPECT_TRUE(near(shots["chat-conversation"], 400, 650, Qt::white));
  EXPECT_TRUE(near(shots["chat-conversation"], 500, 975, sky));
  EXPECT_TRUE(near(shots["chat-conversation"], 200, 1180, Qt::white));
  EXPECT_TRUE(near(shots["chat-conversation"], 40, 860, QColor(242, 242, 242)));
}

TEST_F(Run, BothPhonesTourAtOnceEachSeesTheOthersMessageAndNoteThenHerPhoneHearsANoteWhileOpen) {
  // Her phone and a second phone of his tour side by side: each sends the other a chat message and a note, and
  // waits until the other's message shows in its chat and the other's note has come by push into its feed.
  const QString phone = path(QStringLiteral("partner-phone"));
  const QString his = path(QStringLiteral("couple-phone"));
  ASSERT_TRUE(fillPhone(phone, false));
  ASSERT_TRUE(fillPhone(his, true));
  // His first phone fetched his community replies during the first tour; a new run of the services would hand
  // them out again, as they do for each run's new phones.
  {
    sqlite3* community = nullptr;
    ASSERT_EQ(sqlite3_open(config("community.db").toUtf8().constData(), &community), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(community, "UPDATE messages SET delivered = 0", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(community);
  }
  QProcess him;
  him.setProcessEnvironment(childEnvironment());
  him.start(kApp, {QStringLiteral("--data"), his, QStringLiteral("--config"), config("korrin.json"), QStringLiteral("--tour"),
                   path(QStringLiteral("couple-tour")), QStringLiteral("--with-partner")});
  ASSERT_TRUE(him.waitForStarted());
  const auto hers =
      runApp({QStringLiteral("--data"), phone, QStringLiteral("--config"), config("partner.json"),
              QStringLiteral("--tour"), path(QStringLiteral("partner-tour")), QStringLiteral("--with-partner")});
  const auto hisEnd = finish(him, kTourMs);
  // Either phone's end is shown whenever one fails: a phone that ended early leaves the other waiting for it.
  const std::string ends = whatEnded("his phone", hisEnd) + "\n" + whatEnded("her phone", hers);
  EXPECT_EQ(hisEnd.code, 0) << ends;
  ASSERT_EQ(hers.code, 0) << ends;
  const QStringList couple{QStringLiteral("couple-chat"), QStringLiteral("couple-note"), QStringLiteral("couple-note-push"),
                           QStringLiteral("couple-note-feed")};
  for (const auto* out : {&hers.out, &hisEnd.out}) {
    QStringList reached;
    for (const auto& stop : reachedStops(*out)) {
      if (couple.contains(stop.first)) reached << stop.first;
    }
    EXPECT_EQ(reached, couple);
    EXPECT_TRUE(out->contains(QStringLiteral("tour: done")));
  }
  // The account archive of that phone holds the woman of the demo couple as "me".
  const auto info =
      fnd::KeyedUnarchiver::unarchiveObjectWithFile<KRUserInfo>(phone + QStringLiteral("/Documents/korrin"));
  ASSERT_TRUE(info && info->me());
  const QString femaleId = QString::number(count(config("couple.db"), "SELECT female_id FROM lovers WHERE email = 'demo@korrin.test'"));
  const QString maleId = QString::number(count(config("couple.db"), "SELECT male_id FROM lovers WHERE email = 'demo@korrin.test'"));
  ASSERT_NE(femaleId, maleId);
  EXPECT_EQ(info->me()->id().toVariant().toString(), femaleId);
  EXPECT_EQ(info->other()->id().toVariant().toString(), maleId);

  // Started again on that phone, she is signed in and logs into the chat server as herself; a stop ends the
  // program cleanly with its chat connection open. The servers' logs already hold the tour's own sign-in, so only
  // lines written after this start count.
  const QString authenticated = QStringLiteral("Authenticated as %1@localhost").arg(femaleId);
  const QString aliasTopic = QStringLiteral("/alias/") + femaleId;
  const auto occurrences = [](const QString& file, const QString& text) {
    QFile log(file);
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()).count(text) : 0;
  };
  const auto notePushesRouted = [&phone] {
    QFile events(phone + QStringLiteral("/Library/Analytics/events.jsonl"));
    int routed = 0;
    if (events.open(QIODevice::ReadOnly)) {
      for (const QByteArray& line : events.readAll().split('\n')) {
        const QJsonObject event = QJsonDocument::fromJson(line).object();
        routed += event.value(QStringLiteral("name")).toString() == QLatin1String("4_push_receive") &&
                  event.value(QStringLiteral("label")).toString() == QLatin1String("note");
      }
    }
    return routed;
  };
  const int notesRoutedBefore = notePushesRouted();
  const qsizetype authenticatedBefore = occurrences(config("chat/prosody.log"), authenticated);
  const qsizetype listeningBefore = occurrences(config("push/mosquitto.log"), aliasTopic + u'\n');
  QProcess again;
  again.setProcessEnvironment(childEnvironment());
  again.start(kApp, {QStringLiteral("--data"), phone, QStringLiteral("--config"), config("partner.json")});
  // Each wait ends when its condition holds, or at once when her phone has ended; the bound only keeps a phone
  // that never gets there from holding the test past its own time-out.
  const auto whileRunning = [&again](const std::function<bool()>& condition) {
    const QDeadlineTimer bound(kStartMs * 2);
    while (!condition()) {
      if (again.state() == QProcess::NotRunning || bound.hasExpired()) return false;
      again.waitForFinished(100);
    }
    return true;
  };
  const auto herEnd = [&again] {
    again.terminate();
    return whatEnded("her phone started again", finish(again, kStartMs));
  };
  ASSERT_TRUE(whileRunning([&] {
    return occurrences(config("chat/prosody.log"), authenticated) > authenticatedBefore;
  })) << "her phone never logged into the chat server\n"
      << herEnd();

  // He posts a note from elsewhere; her running phone is told by push and routes it as a new note.
  ASSERT_TRUE(whileRunning([&] {
    return occurrences(config("push/mosquitto.log"), aliasTopic + u'\n') > listeningBefore;
  })) << "her phone never listened under her alias\n"
      << herEnd();
  const QString noteId = postNoteAsTheMan(QStringLiteral("今晚一起看星星"));
  ASSERT_FALSE(noteId.isEmpty());
  ASSERT_TRUE(whileRunning([&] { return notePushesRouted() > notesRoutedBefore; }))
      << "her phone did not route the note push\n"
      << herEnd();
  again.terminate();
  const auto stopped = finish(again, kStartMs);
  EXPECT_EQ(stopped.code, 0) << whatEnded("her phone started again", stopped);
}

TEST_F(Run, OpenHandsOnlyCheckedLinksToTheRunningPhone) {
  const QString phone = path(QStringLiteral("headless-phone"));
  QProcess app;
  app.setProcessEnvironment(childEnvironment());
  app.setProcessChannelMode(QProcess::MergedChannels);
  app.start(kApp, {QStringLiteral("--data"), phone, QStringLiteral("--config"), config("korrin.json")});
  const QString socketPath = phone + QStringLiteral("/link.socket");
  ASSERT_TRUE(app.waitForStarted());
  for (int i = 0; i < 600 && !QFile::exists(socketPath); ++i) app.waitForFinished(100);
  ASSERT_TRUE(QFile::exists(socketPath)) << QString::fromUtf8(app.readAll()).toStdString();

  struct Row {
    const char* link;
    int code;
  };
  const Row rows[] = {
      {"vuvirazeruded://create?text=hello%20there", 0},
      {"omeladao://open?post_id=12", 0},
      // Well-formed, but no route takes it.
      {"omeladao://elsewhere?post_id=12", 1},
      // Refused before anything is sent.
      {"vuvirazeruded://create?text=%ZZ", 1},
      {"file:///etc/passwd", 1},
      {"javascript://alert(1)", 1},
      {"vuvirazeruded://create?text=a\nb", 1},
      {"", 1},
  };
  for (const Row& row : rows) {
    const auto done = runApp({QStringLiteral("--data"), phone, QStringLiteral("--open"), QString::fromUtf8(row.link)}, 30000);
    EXPECT_EQ(done.code, row.code) << row.link << " " << done.err.toStdString();
  }
  const QString tooLong = QStringLiteral("vuvirazeruded://create?text=") + QString(3000, u'a');
  EXPECT_EQ(runApp({QStringLiteral("--data"), phone, QStringLiteral("--open"), tooLong}, 30000).code, 1);

  // The phone checks again whatever reaches its socket, whoever wrote it.
  for (const QByteArray& raw : {QByteArray("file:///etc/passwd\n"), QByteArray(3000, 'x'), QByteArray("vuvirazeruded://create?text=%ZZ\n")}) {
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    ASSERT_TRUE(socket.waitForConnected(5000));
    socket.write(raw);
    QByteArray answer;
    while (!answer.contains('\n') && socket.waitForReadyRead(5000)) answer += socket.readAll();
    EXPECT_EQ(answer, QByteArray("refused\n")) << raw.left(40).constData();
  }

  // A folder no phone runs on.
  EXPECT_EQ(runApp({QStringLiteral("--data"), path(QStringLiteral("nobody")), QStringLiteral("--open"),
                    QStringLiteral("vuvirazeruded://create?text=x")}, 30000).code, 3);

  app.terminate();
  ASSERT_TRUE(app.waitForFinished(30000));
  EXPECT_EQ(app.exitCode(), 0);
  const QString log = QString::fromUtf8(app.readAll());
  // Routed once, and the query never reached the log.
  EXPECT_EQ(log.count(QStringLiteral("link vuvirazeruded://create routed")), 1) << log.toStdString();
  EXPECT_FALSE(log.contains(QStringLiteral("hello")));
}

// A phone the demo man signed in on earlier, whose intro he has seen: its next start opens on the main interface.
bool signInAsDemoMan(const QString& phone, const QStringList& ids) {
  if (ids.size() != 2) return false;
  const QString before = fnd::Sandbox::root();
  fnd::Sandbox::setRoot(phone);
  KRUserInfo info;
  info.setAccess_token(QStringLiteral("token"));
  info.setMe(std::make_shared<KRRestUser>(QJsonObject{{QStringLiteral("id"), ids[0].toLongLong()}, {QStringLiteral("gender"), 1}}));
  info.setOther(std::make_shared<KRRestUser>(QJsonObject{{QStringLiteral("id"), ids[1].toLongLong()}, {QStringLiteral("gender"), 2}}));
  info.setLover(std::make_shared<KRRestLover>(QJsonObject{{QStringLiteral("id"), 1}}));
  const bool archived = info.archiveToDisk();
  const auto defaults = fnd::UserDefaults::standardUserDefaults();
  defaults->setObject(true, QStringLiteral("everShowIntroPage"));
  const bool saved = defaults->synchronize();
  fnd::Sandbox::setRoot(before);
  return archived && saved;
}

// As the start benchmark runs the program: with KORRIN_FIRST_FRAME, a run draws its first frame, says what it is
// with the time since the spawn it was handed, its size and its libraries, and ends; 0 only for the main interface.
TEST_F(Run, FirstFrameHookReportsTheMainInterfaceAndEnds) {
  const QString signedIn = path(QStringLiteral("first-frame-signed-in"));
  ASSERT_TRUE(signInAsDemoMan(signedIn, standin_->value(QStringLiteral("demo-ids")).split(u' ')));
  struct Row {
    QString phone;
    int code;
    const char* word;
  };
  const Row rows[] = {{signedIn, 0, "frame"}, {path(QStringLiteral("first-frame-new")), 1, "not-main-interface"}};
  for (const Row& row : rows) {
    QProcess app;
    auto env = childEnvironment();
    const qint64 spawned = first_frame::steadyNanoseconds();
    env.insert(QString::fromLatin1(first_frame::kVariable), QString::number(spawned));
    app.setProcessEnvironment(env);
    app.start(kApp, {QStringLiteral("--data"), row.phone, QStringLiteral("--config"), config("korrin.json")});
    ASSERT_TRUE(app.waitForFinished(kStartMs)) << row.word;
    const double waitedMs = static_cast<double>(first_frame::steadyNanoseconds() - spawned) / 1e6;
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), row.code) << QString::fromUtf8(app.readAllStandardError()).right(4000).toStdString();
    const QList<QByteArray> fields = app.readAllStandardOutput().trimmed().split(' ');
    ASSERT_EQ(fields.size(), 4) << row.word;
    EXPECT_EQ(fields[0], QByteArray(row.word));
    EXPECT_GT(fields[1].toDouble(), 0);
    EXPECT_LT(fields[1].toDouble(), waitedMs);
    EXPECT_GT(fields[2].toDouble(), 0);
    EXPECT_GT(fields[3].toInt(), 0);
  }
}

// Its own services: this one stops and restarts them.
TEST(RunServices, StopEndsEveryServiceAndARestartKeepsTheDemoData) {
  QTemporaryDir folder;
  const QString services = folder.filePath(QStringLiteral("services"));
  QStringList addresses;
  {
    StandinRun first(services);
    ASSERT_TRUE(first.ready());
    for (const char* name : {"listening", "community", "chat", "push", "cloudstore", "map", "feedback"}) {
      const QString address = first.value(QLatin1String(name));
      ASSERT_FALSE(address.isEmpty()) << name;
      EXPECT_TRUE(accepts(address)) << name;
      addresses << address;
    }
    EXPECT_EQ(first.value(QStringLiteral("config")), services + QStringLiteral("/korrin.json"));
    EXPECT_EQ(first.value(QStringLiteral("partner-config")), services + QStringLiteral("/partner.json"));
    // The demo sign-in is in the configurations: the owner's alone.
    for (const char* name : {"korrin.json", "partner.json"}) {
      EXPECT_EQ(QFile::permissions(services + u'/' + QLatin1String(name)) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0) << name;
    }
    EXPECT_EQ(first.stop(), 0);
  }
  for (const QString& address : addresses) EXPECT_FALSE(accepts(address)) << address.toStdString();
  // Each partner has community replies waiting; the phones of that run fetch them.
  const QString community = services + QStringLiteral("/community.db");
  const char* const waitingFor =
      "SELECT COUNT(DISTINCT to_user_id) FROM messages WHERE delivered = 0 AND to_user_id IN "
      "(SELECT id FROM users WHERE couple_user_id IS NOT NULL)";
  EXPECT_EQ(count(community, waitingFor), 2);
  {
    sqlite3* write = nullptr;
    ASSERT_EQ(sqlite3_open(community.toUtf8().constData(), &write), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(write, "UPDATE messages SET delivered = 1", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(write);
  }

  // A new run starts from new phones: the demo's replies wait for them again.
  StandinRun second(services);
  ASSERT_TRUE(second.ready());
  EXPECT_EQ(second.stop(), 0);
  EXPECT_EQ(count(community, waitingFor), 2);
  // One demo couple with its ten notes (a saved chat among them) and four comments, not a second one.
  const QString db = services + QStringLiteral("/couple.db");
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM lovers WHERE email = 'demo@korrin.test'"), 1);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM records WHERE kind = 'note'"), 10);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM records WHERE kind = 'comment'"), 4);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM users WHERE nickname != ''"), 2);
}

}  // namespace

// A phone at rest after its screens were used: the real program in a window, signed in against the stand-ins, each
// kind of screen opened, used and left by the pointer as a person does (the camera, 扫一扫, a video, the voice
// recorder, the picture viewer, a web page, the passcode page, 青禾's groves), and after each one the phone left on
// its feed for 20 s: how often its main thread wakes ("<screen>_wakeups_per_s", its voluntary context switches) and
// what the process costs of one core ("<screen>_cpu_percent"). What a screen leaves ticking shows after it and
// after every later one. Goals after every screen: at most 3 wakeups a second and 0.3 % of a core.
// The groves page (青禾 → 林子) left alone for 30 s, its banner turning every 3 s: goals at most 10 wakeups a second
// and 1 % of a core. Runs on DISPLAY, or on an Xvfb of its own when none is set; needs xdotool and ImageMagick's
// import. Each visit looks at the window at its key moments (the screen open, in use, left) and ends the benchmark
// with what it missed, so a tap gone astray never reports another screen's figures; KORRIN_BENCH_SHOTS=DIR keeps
// the looks there.
#include "bench/BenchEnvironment.h"
#include "bench/WindowPhone.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QProcess>

#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// The main thread's voluntary switches, and the process's user plus system seconds.
struct Use {
  long long wakeups = -1;
  double cpuSeconds = 0;
};

Use readUse(qint64 pid) {
  Use use;
  QFile status(QStringLiteral("/proc/%1/task/%1/status").arg(pid));
  if (status.open(QIODevice::ReadOnly)) {
    for (const QByteArray& line : status.readAll().split('\n')) {
      if (line.startsWith("voluntary_ctxt_switches:")) use.wakeups = line.mid(24).trimmed().toLongLong();
    }
  }
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (stat.open(QIODevice::ReadOnly)) {
    const QByteArray text = stat.readAll();
    const QList<QByteArray> f = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (f.size() > 12)
      use.cpuSeconds = double(f[11].toLongLong() + f[12].toLongLong()) / double(::sysconf(_SC_CLK_TCK));
  }
  return use;
}

struct Rest {
  double wakeupsPerSecond = -1;
  double cpuPercent = -1;
};

Rest rest(const bench::PhoneProcess& process, double seconds) {
  const Use before = readUse(process.pid());
  const long long start = bench::steadyNanoseconds();
  QThread::msleep(static_cast<unsigned long>(seconds * 1000));
  const Use after = readUse(process.pid());
  const double wall = double(bench::steadyNanoseconds() - start) / 1e9;
  if (before.wakeups < 0 || after.wakeups < 0) return {};
  return {double(after.wakeups - before.wakeups) / wall, 100.0 * (after.cpuSeconds - before.cpuSeconds) / wall};
}

// The pointer and keys of the X server, as a person's hands (xdotool); points are the window's, at the screen's
// top left.
class Hands {
 public:
  explicit Hands(const bench::XDisplay& display) : display_(display) {}

  bool tap(int x, int y, double wait = 1.5) const { return run({"mousemove", n(x), n(y), "click", "1"}, wait); }
  bool press(int x, int y, double wait) const { return run({"mousemove", n(x), n(y), "mousedown", "1"}, wait); }
  bool release(double wait = 1.5) const { return run({"mouseup", "1"}, wait); }
  bool keys(const QString& text, double wait = 1.0) const {
    for (const QChar c : text) {
      if (!run({"key", QString(c)}, 0.3)) return false;
    }
    QThread::msleep(static_cast<unsigned long>(wait * 1000));
    return true;
  }

  // The program's window as the X server shows it (import), kept as `name`.png in KORRIN_BENCH_SHOTS's folder when
  // that is set; a null image when it could not be taken.
  QImage look(const QString& name) const {
    QProcess search;
    search.setProcessEnvironment(environment());
    search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                             QStringLiteral("--name"), QStringLiteral("Korrin \\(bench\\)")});
    if (!search.waitForFinished(20000)) return {};
    const QString window = QString::fromLatin1(search.readAllStandardOutput()).split('\n').value(0).trimmed();
    if (window.isEmpty()) return {};
    QProcess grab;
    grab.setProcessEnvironment(environment());
    grab.start(QStringLiteral("import"), {QStringLiteral("-window"), window, QStringLiteral("png:-")});
    if (!grab.waitForFinished(30000) || grab.exitCode() != 0) return {};
    QImage image = QImage::fromData(grab.readAllStandardOutput(), "PNG").convertToFormat(QImage::Format_RGB32);
    // Numbered through the whole program, so both benchmarks' looks keep their order in one folder.
    static int shots = 0;
    if (const QByteArray folder = qgetenv("KORRIN_BENCH_SHOTS"); !folder.isEmpty() && !image.isNull()) {
      image.save(
          QStringLiteral("%1/%2-%3.png").arg(QString::fromLocal8Bit(folder)).arg(++shots, 2, 10, QChar('0')).arg(name));
    }
    return image;
  }

 private:
  static QString n(int v) { return QString::number(v); }
  QProcessEnvironment environment() const {
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display_.name());
    return env;
  }
  bool run(const QStringList& arguments, double wait) const {
    QProcess tool;
    tool.setProcessEnvironment(environment());
    tool.start(QStringLiteral("xdotool"), arguments);
    const bool ok = tool.waitForFinished(20000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    QThread::msleep(static_cast<unsigned long>(wait * 1000));
    return ok;
  }
  const bench::XDisplay& display_;
};

// Pixel probes of a look at the window.
int brightness(const QImage& image, int x, int y) {
  if (image.isNull() || x >= image.width() || y >= image.height()) return -1;
  const QRgb c = image.pixel(x, y);
  return qRed(c) + qGreen(c) + qBlue(c);
}
bool dark(const QImage& image, int x, int y) {
  const int b = brightness(image, x, y);
  return b >= 0 && b < 90;
}
// How many pixels of rows [top, bottom), columns [left, right) differ clearly between two looks.
int differing(const QImage& a, const QImage& b, int top, int bottom, int left = 0, int right = 375) {
  if (a.isNull() || b.isNull() || a.size() != b.size()) return -1;
  int n = 0;
  for (int y = top; y < bottom && y < a.height(); ++y) {
    for (int x = left; x < right && x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y);
      const QRgb q = b.pixel(x, y);
      if (std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) > 60) ++n;
    }
  }
  return n;
}

// Window points of the main interface (375 by 667).
constexpr int kTabFeed[] = {37, 640};
constexpr int kTabCommunity[] = {112, 640};
constexpr int kTabChat[] = {187, 630};
constexpr int kTabDiscover[] = {262, 640};
constexpr int kTabSettings[] = {337, 640};
constexpr int kBack[] = {22, 42};

// Rest after each screen, on the feed.
constexpr double kScreenRest = 20;

bool tapAt(const Hands& hands, const int (&at)[2], double wait = 1.5) { return hands.tap(at[0], at[1], wait); }

// A started phone signed in to its chat and push sessions, its start's own work over.
bool signedIn(bench::PhoneProcess& process, const bench::SignedInPhone& phone) {
  if (!bench::waitFor(
          [&] {
            return !process.running() ||
                   (process.connectedTo(phone.chatPort()) && process.connectedTo(phone.pushPort()));
          },
          60) ||
      !process.running()) {
    return false;
  }
  QThread::sleep(10);
  return true;
}

// A visit under way: the hands, and looks at the moments that show it reached what it came for. A look that does
// not find it ends the visit with what was missing, so a missed tap fails instead of measuring another screen.
struct Trip {
  const Hands& h;
  std::string failure;

  bool see(const char* moment, const std::function<bool(const QImage&)>& probe, const char* missing) {
    if (probe(h.look(QString::fromLatin1(moment)))) return true;
    failure = missing;
    return false;
  }
  // Looks now and keeps the look, for a later one to differ from.
  bool keep(const char* moment, QImage* into) {
    *into = h.look(QString::fromLatin1(moment));
    if (!into->isNull()) return true;
    failure = "the window could not be looked at";
    return false;
  }
};

// Whether a look differs from an earlier one in rows [top, bottom) by more than a few glyphs' worth.
std::function<bool(const QImage&)> changedFrom(const QImage& earlier, int top, int bottom) {
  return [earlier, top, bottom](const QImage& now) { return differing(earlier, now, top, bottom) > 400; };
}

// One application object for both benchmarks of the program: a second would tear the first's down twice at exit.
void application() {
  static int argc = 1;
  static char name[] = "korrin_bench_quietscreensbench";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
}

void BM_GrovesPageAtRest(benchmark::State& state) {
  application();
  QString failure;
  bench::SignedInPhone phone(&failure);
  const bench::XDisplay display;
  if (!bench::readyOrSkip(state, failure, display)) return;
  const Hands hands(display);
  int run = 0;
  double wakeups = 0;
  double cpu = 0;
  for (auto _ : state) {
    bench::PhoneProcess process(phone, display, ++run, false);
    if (!signedIn(process, phone)) {
      state.SkipWithError("the phone did not sign in to its chat and push sessions");
      return;
    }
    // The groves page, its groves and banners loaded and their pictures in.
    Trip trip{hands, {}};
    QImage feed;
    if (!trip.keep("groves-feed", &feed) || !tapAt(hands, kTabCommunity, 10) ||
        !trip.see("groves-page", changedFrom(feed, 64, 600), "the groves page did not show")) {
      state.SkipWithError(trip.failure.c_str());
      return;
    }
    const Rest r = rest(process, 30);
    if (r.wakeupsPerSecond < 0 || !process.running()) {
      state.SkipWithError("the phone ended while at rest");
      return;
    }
    state.SetIterationTime(30);
    wakeups += r.wakeupsPerSecond;
    cpu += r.cpuPercent;
  }
  state.counters["wakeups_per_s"] = wakeups / run;
  state.counters["cpu_percent"] = cpu / run;
}

// One kind of screen: how it is reached from the feed, used and left, back on the feed.
struct Visit {
  const char* name;
  std::function<bool(Trip&)> use;
};

// The panel of the chat's input bar: its "+" and the keys of its first row (照片, 拍照, 视频).
constexpr int kChatPlus[] = {353, 644};
constexpr int kPanelCamera[] = {187, 507};
constexpr int kPanelVideo[] = {305, 507};

// The camera and the recorder lie over the whole phone, black at its bottom where the chat has its input bar.
bool blackBottom(const QImage& look) { return dark(look, 3, 660) && dark(look, 372, 660) && dark(look, 187, 664); }

// 扫一扫: the camera's picture dimmed around the clear square in its middle (the test pattern's red at the top left),
// black below.
bool scannerShown(const QImage& look) {
  if (look.isNull()) return false;
  const QRgb dimmedRed = look.pixel(30, 100);
  return qRed(dimmedRed) > 90 && qRed(dimmedRed) < 210 && qGreen(dimmedRed) < 60 && dark(look, 187, 640);
}
// The recorder while its button is held: the button red.
bool recording(const QImage& look) {
  if (!blackBottom(look)) return false;
  const QRgb button = look.pixel(187, 597);
  return qRed(button) > 150 && qGreen(button) < 100 && qBlue(button) < 100;
}

std::vector<Visit> visits() {
  return {
      {"camera",
       [](Trip& t) {
         QImage panel;
         return tapAt(t.h, kTabChat, 3) && tapAt(t.h, kChatPlus) && t.keep("chat-panel", &panel) &&
                tapAt(t.h, kPanelCamera, 4) && t.see("camera", blackBottom, "the camera did not open") &&
                // Its close button at the bottom left: the chat shows again as it was, its panel up.
                t.h.tap(40, 631, 2) &&
                t.see(
                    "camera-closed", [&](const QImage& look) { return differing(panel, look, 0, 667) < 400; },
                    "the camera did not close onto the chat") &&
                tapAt(t.h, kBack) && tapAt(t.h, kTabFeed);
       }},
      {"qr_scanner",
       [](Trip& t) {
         // 发现's second section: 扫一扫 first.
         QImage list;
         return tapAt(t.h, kTabDiscover) && t.keep("discover", &list) && t.h.tap(187, 170, 4) &&
                t.see("scanner", scannerShown, "扫一扫 did not open") && tapAt(t.h, kBack) &&
                t.see(
                    "scanner-closed", [&](const QImage& look) { return differing(list, look, 0, 667) < 400; },
                    "扫一扫 did not go back to 发现") &&
                tapAt(t.h, kTabFeed);
       }},
      {"video",
       [](Trip& t) {
         // The chat's video key: the recorder (its first opening shows a guide a touch takes away), filmed while its
         // button is held, then left by its top left.
         QImage panel;
         return tapAt(t.h, kTabChat, 3) && tapAt(t.h, kChatPlus) && t.keep("chat-panel", &panel) &&
                tapAt(t.h, kPanelVideo, 4) && t.see("recorder", blackBottom, "the video recorder did not open") &&
                t.h.tap(187, 300) && t.h.press(187, 597, 1.5) && t.see("recording", recording, "no recording") &&
                t.h.release(2) && t.h.tap(22, 22, 2) &&
                t.see(
                    "recorder-closed", [&](const QImage& look) { return differing(panel, look, 0, 667) < 400; },
                    "the recorder did not close onto the chat") &&
                tapAt(t.h, kBack) && tapAt(t.h, kTabFeed);
       }},
      {"voice",
       [](Trip& t) {
         // The input bar's voice key, a three-second message held and sent, and its bubble tapped to play it. The
         // chat holds no message before it: the bubble is the list's first, under the welcome tip.
         QImage chat;
         QImage playing;
         return tapAt(t.h, kTabChat, 3) && t.h.tap(22, 644) && t.keep("voice-key", &chat) && t.h.press(187, 644, 3) &&
                t.see("voice-recording", changedFrom(chat, 150, 500), "no voice recording") && t.h.release(3) &&
                t.see(
                    "voice-sent", [&](const QImage& look) { return differing(chat, look, 205, 260) > 400; },
                    "no voice message was sent") &&
                t.h.tap(280, 232, 0.4) && t.keep("voice-playing", &playing) && t.h.tap(22, 644, 3) &&
                tapAt(t.h, kBack) && tapAt(t.h, kTabFeed);
       }},
      {"viewer",
       [](Trip& t) {
         // The picture of the feed's newest note, opened and closed with a tap (the first opening shows a guide,
         // which a tap takes away first).
         const auto shown = [](const QImage& look) { return dark(look, 187, 40) && dark(look, 187, 650); };
         if (!(tapAt(t.h, kTabCommunity) && tapAt(t.h, kTabFeed, 3) && t.h.tap(130, 510, 3) &&
               t.see("viewer", shown, "the viewer did not open") && t.h.tap(187, 333, 2))) {
           return false;
         }
         if (shown(t.h.look(QStringLiteral("viewer-guide-gone"))) && !t.h.tap(187, 333, 2)) return false;
         return t.see(
                    "viewer-closed", [&](const QImage& look) { return !shown(look); }, "the viewer did not close") &&
                tapAt(t.h, kTabFeed);
       }},
      {"web_page",
       [](Trip& t) {
         QImage list;
         return tapAt(t.h, kTabDiscover) && t.keep("discover", &list) && t.h.tap(187, 100, 8) &&
                t.see("web-page", changedFrom(list, 64, 600), "the web page did not open") && tapAt(t.h, kBack, 2) &&
                tapAt(t.h, kTabFeed);
       }},
      {"passcode",
       [](Trip& t) {
         // 设置 → 个性化设置 → 密码保护's switch, the code twice (the lock on), then off again with the code.
         QImage page;
         return tapAt(t.h, kTabSettings) && t.h.tap(187, 194, 2) && t.keep("individuation", &page) &&
                t.h.tap(334, 104, 2) &&
                t.see("passcode", changedFrom(page, 64, 667), "the passcode page did not open") && t.h.keys("1357") &&
                t.h.keys("1357", 2) &&
                t.see(
                    "lock-on", [&](const QImage& look) { return differing(page, look, 85, 125, 300, 370) > 100; },
                    "the lock did not come on") &&
                t.h.tap(334, 104, 2) &&
                t.see("passcode-off", changedFrom(page, 64, 667), "the passcode page did not open") &&
                t.h.keys("1357", 2) &&
                t.see(
                    "lock-off", [&](const QImage& look) { return differing(page, look, 64, 667) < 100; },
                    "the lock did not go off") &&
                tapAt(t.h, kBack) && tapAt(t.h, kTabFeed);
       }},
      {"groves",
       [](Trip& t) {
         QImage feed;
         return t.keep("feed", &feed) && tapAt(t.h, kTabCommunity, 8) &&
                t.see("groves", changedFrom(feed, 64, 600), "the groves page did not show") && tapAt(t.h, kTabFeed);
       }},
  };
}

// Back on the feed: its title and its tab's icon and label as before the visits (the badges beside them come and
// go).
bool backOnFeed(Trip& trip, const QImage& feed, const char* name) {
  return trip.see((std::string(name) + "-back").c_str(),
                  [&](const QImage& look) {
                    const int title = differing(feed, look, 20, 64, 120, 255);
                    const int tab = differing(feed, look, 615, 667, 0, 45);
                    return title >= 0 && title < 40 && tab >= 0 && tab < 40;
                  },
                  "the phone did not come back to the feed");
}

// Each kind of screen used once in turn, and after each the phone at rest on its feed.
void BM_RestAfterEachScreen(benchmark::State& state) {
  application();
  QString failure;
  bench::SignedInPhone phone(&failure);
  const bench::XDisplay display;
  if (!bench::readyOrSkip(state, failure, display)) return;
  const Hands hands(display);
  int run = 0;
  std::vector<Rest> sums(visits().size(), Rest{0, 0});
  Rest start{0, 0};
  for (auto _ : state) {
    bench::PhoneProcess process(phone, display, ++run, false);
    if (!signedIn(process, phone)) {
      state.SkipWithError("the phone did not sign in to its chat and push sessions");
      return;
    }
    const Rest first = rest(process, kScreenRest);
    start.wakeupsPerSecond += first.wakeupsPerSecond;
    start.cpuPercent += first.cpuPercent;
    Trip trip{hands, {}};
    QImage feed;
    if (!trip.keep("feed", &feed)) {
      state.SkipWithError(trip.failure.c_str());
      return;
    }
    const auto all = visits();
    for (std::size_t k = 0; k < all.size(); ++k) {
      if (!all[k].use(trip) || !backOnFeed(trip, feed, all[k].name) || !process.running()) {
        state.SkipWithError(
            (std::string(all[k].name) + ": " + (process.running() ? trip.failure : std::string("the phone ended")))
                .c_str());
        return;
      }
      QThread::sleep(3);
      const Rest r = rest(process, kScreenRest);
      sums[k].wakeupsPerSecond += r.wakeupsPerSecond;
      sums[k].cpuPercent += r.cpuPercent;
    }
    state.SetIterationTime(kScreenRest * double(all.size() + 1));
  }
  state.counters["feed_wakeups_per_s"] = start.wakeupsPerSecond / run;
  state.counters["feed_cpu_percent"] = start.cpuPercent / run;
  const auto all = visits();
  for (std::size_t k = 0; k < all.size() && k < sums.size(); ++k) {
    state.counters[std::string(all[k].name) + "_wakeups_per_s"] = sums[k].wakeupsPerSecond / run;
    state.counters[std::string(all[k].name) + "_cpu_percent"] = sums[k].cpuPercent / run;
  }
}

BENCHMARK(BM_RestAfterEachScreen)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

BENCHMARK(BM_GrovesPageAtRest)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(2);

}  // namespace

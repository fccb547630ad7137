// A phone at rest after its screens were used: the real program in a window, signed in against the stand-ins, each
// kind of screen opened, used and left by the pointer as a person does (the camera, 扫一扫, a video, the voice
// recorder, the picture viewer, a web page, the passcode page, 青禾's groves), and after each one the phone left on
// its feed for 20 s: how often its main thread wakes ("<screen>_wakeups_per_s", its voluntary context switches) and
// what the process costs of one core ("<screen>_cpu_percent"). What a screen leaves ticking shows after it and
// after every later one. Goals after every screen: at most 3 wakeups a second and 0.3 % of a core.
// The groves page (青禾 → 林子) left alone for 30 s, its banner turning every 3 s: goals at most 10 wakeups a second
// and 1 % of a core. Runs on DISPLAY, or on an Xvfb of its own when none is set; needs xdotool.
#include "bench/BenchEnvironment.h"
#include "bench/WindowPhone.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include <unistd.h>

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
    if (f.size() > 12) use.cpuSeconds = double(f[11].toLongLong() + f[12].toLongLong()) / double(::sysconf(_SC_CLK_TCK));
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
  bool hold(int x, int y, double seconds, double wait = 1.5) const {
    return run({"mousemove", n(x), n(y), "mousedown", "1", "sleep", QString::number(seconds), "mouseup", "1"}, wait);
  }
  bool keys(const QString& text, double wait = 1.0) const {
    for (const QChar c : text) {
      if (!run({"key", QString(c)}, 0.3)) return false;
    }
    QThread::msleep(static_cast<unsigned long>(wait * 1000));
    return true;
  }

 private:
  static QString n(int v) { return QString::number(v); }
  bool run(const QStringList& arguments, double wait) const {
    QProcess tool;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display_.name());
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral("xdotool"), arguments);
    const bool ok = tool.waitForFinished(20000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    QThread::msleep(static_cast<unsigned long>(wait * 1000));
    return ok;
  }
  const bench::XDisplay& display_;
};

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
  if (!bench::waitFor([&] { return !process.running() || (process.connectedTo(phone.chatPort()) &&
                                                           process.connectedTo(phone.pushPort())); },
                      60) ||
      !process.running()) {
    return false;
  }
  QThread::sleep(10);
  return true;
}

void BM_GrovesPageAtRest(benchmark::State& state) {
  static int argc = 1;
  static char name[] = "korrin_bench_quietscreensbench";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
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
    tapAt(hands, kTabCommunity, 10);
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
  std::function<bool(const Hands&)> use;
};

// The panel of the chat's input bar: its "+" and the keys of its first row (照片, 拍照, 视频).
constexpr int kChatPlus[] = {353, 644};
constexpr int kPanelCamera[] = {187, 507};
constexpr int kPanelVideo[] = {305, 507};

std::vector<Visit> visits() {
  return {
      {"camera",
       [](const Hands& h) {
         return tapAt(h, kTabChat, 3) && tapAt(h, kChatPlus) && tapAt(h, kPanelCamera, 3) &&
                // The camera's close button, at its top bar's left; then the chat's back.
                h.tap(40, 36, 2) && tapAt(h, kBack) && tapAt(h, kTabFeed);
       }},
      {"qr_scanner",
       [](const Hands& h) {
         // 发现's second section: 扫一扫 first.
         return tapAt(h, kTabDiscover) && h.tap(187, 200, 3) && tapAt(h, kBack) && tapAt(h, kTabFeed);
       }},
      {"video",
       [](const Hands& h) {
         // The chat's video key: the recorder (its first opening shows a guide a touch takes away), filmed for two
         // seconds, then left by its top left.
         return tapAt(h, kTabChat, 3) && tapAt(h, kChatPlus) && tapAt(h, kPanelVideo, 3) && h.tap(187, 300) &&
                h.hold(187, 597, 2.5) && h.tap(22, 22, 2) && tapAt(h, kBack) && tapAt(h, kTabFeed);
       }},
      {"voice",
       [](const Hands& h) {
         // The input bar's voice key, a two-second message held, sent, and played to its end by its bubble.
         return tapAt(h, kTabChat, 3) && h.tap(22, 644) && h.hold(187, 644, 2.5, 3) && h.tap(300, 560, 5) &&
                h.tap(22, 644) && tapAt(h, kBack) && tapAt(h, kTabFeed);
       }},
      {"viewer",
       [](const Hands& h) {
         // The first picture of the chat's newest picture message, opened and closed with a tap.
         return tapAt(h, kTabCommunity) && tapAt(h, kTabFeed, 3) && h.tap(60, 250, 3) && h.tap(187, 333, 2) &&
                tapAt(h, kTabFeed);
       }},
      {"web_page",
       [](const Hands& h) {
         return tapAt(h, kTabDiscover) && h.tap(187, 100, 8) && tapAt(h, kBack, 2) && tapAt(h, kTabFeed);
       }},
      {"passcode",
       [](const Hands& h) {
         // 设置 → 个性化设置 → 密码保护's switch, the code twice (the lock on), then off again with the code.
         return tapAt(h, kTabSettings) && h.tap(187, 194, 2) && h.tap(334, 104, 2) && h.keys("1357") &&
                h.keys("1357") && h.tap(334, 104, 2) && h.keys("1357") && tapAt(h, kBack) && tapAt(h, kTabFeed);
       }},
      {"groves",
       [](const Hands& h) { return tapAt(h, kTabCommunity, 8) && tapAt(h, kTabFeed); }},
  };
}

// Each kind of screen used once in turn, and after each the phone at rest on its feed.
void BM_RestAfterEachScreen(benchmark::State& state) {
  static int argc = 1;
  static char name[] = "korrin_bench_quietscreensbench";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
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
    const auto all = visits();
    for (std::size_t k = 0; k < all.size(); ++k) {
      if (!all[k].use(hands) || !process.running()) {
        state.SkipWithError((std::string("the phone did not go through ") + all[k].name).c_str());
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

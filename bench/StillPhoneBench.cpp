// A phone at rest: the real program in a window, signed in (its chat and push sessions up) and left on its feed,
// nothing touched and nothing arriving. Over 30 s: how often its main thread wakes ("wakeups_per_s", the thread's
// voluntary context switches, each a sleep it was woken from) and what the whole process costs of one core
// ("cpu_percent", its user and system time over the wall time). Goals at most 3 wakeups a second and 0.3 % of a
// core, measured in a window on a release build. Runs on DISPLAY, or on an Xvfb of its own when none is set.
#include "bench/BenchEnvironment.h"
#include "bench/WindowPhone.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>

#include <unistd.h>

namespace {

constexpr double kRestSeconds = 30;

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
    // Fields after the command's closing parenthesis: state is the 3rd field, utime the 14th, stime the 15th.
    const QList<QByteArray> f = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (f.size() > 12) use.cpuSeconds = double(f[11].toLongLong() + f[12].toLongLong()) / double(::sysconf(_SC_CLK_TCK));
  }
  return use;
}

void BM_StillPhoneWakeups(benchmark::State& state) {
  static int argc = 1;
  static char name[] = "korrin_bench_stillphonebench";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  QString failure;
  bench::SignedInPhone phone(&failure);
  const bench::XDisplay display;
  if (!bench::readyOrSkip(state, failure, display)) {
    return;
  }
  int run = 0;
  double wakeups = 0;
  double cpu = 0;
  for (auto _ : state) {
    bench::PhoneProcess process(phone, display, ++run, false);
    // Signed in: its chat and push sessions stand; then the start's own work (the feed's refresh, the chat's
    // hand-over, the first pictures) is given time to end.
    if (!bench::waitFor([&] { return !process.running() || (process.connectedTo(phone.chatPort()) &&
                                                             process.connectedTo(phone.pushPort())); },
                        60) ||
        !process.running()) {
      state.SkipWithError("the phone did not sign in to its chat and push sessions");
      return;
    }
    QThread::sleep(10);
    const Use before = readUse(process.pid());
    const long long start = bench::steadyNanoseconds();
    QThread::msleep(static_cast<unsigned long>(kRestSeconds * 1000));
    const Use after = readUse(process.pid());
    const double seconds = double(bench::steadyNanoseconds() - start) / 1e9;
    if (before.wakeups < 0 || after.wakeups < 0 || !process.connectedTo(phone.chatPort())) {
      state.SkipWithError("the phone ended or lost its chat session while at rest");
      return;
    }
    state.SetIterationTime(seconds);
    wakeups += double(after.wakeups - before.wakeups) / seconds;
    cpu += 100.0 * (after.cpuSeconds - before.cpuSeconds) / seconds;
  }
  state.counters["wakeups_per_s"] = wakeups / run;
  state.counters["cpu_percent"] = cpu / run;
}

BENCHMARK(BM_StillPhoneWakeups)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(2);

}  // namespace


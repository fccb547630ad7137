#pragma once

// The start benchmark's hook: with KORRIN_FIRST_FRAME in its environment (the steady clock's nanoseconds when
// the process was spawned) the program, once its loop first turns after the launch, draws its window's first
// frame, prints one line and leaves (0 when the frame is the main interface, 1 when not). Nothing else in the
// program changes with it, so the figure is the start a person waits for.
// The facts of the line are inline and need only Qt's core, so the benchmark's floor (a bare Qt program) reports
// itself in the same words, measured the same way.

#include <QByteArray>
#include <QFile>
#include <QSet>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace ui {
class Window;
}

namespace first_frame {

inline constexpr char kVariable[] = "KORRIN_FIRST_FRAME";

inline qint64 steadyNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

inline double residentMegabytes() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
  }
  return 0;
}

// The shared objects this process has mapped (the loader's and the ones opened since).
inline int mappedLibraries() {
  QFile maps(QStringLiteral("/proc/self/maps"));
  if (!maps.open(QIODevice::ReadOnly)) return 0;
  QSet<QByteArray> files;
  for (const QByteArray& line : maps.readAll().split('\n')) {
    const qsizetype slash = line.indexOf('/');
    if (slash >= 0 && line.indexOf(".so", slash) >= 0) files.insert(line.mid(slash));
  }
  return static_cast<int>(files.size());
}

// The spawn time the parent handed over; -1 when the hook is off.
inline qint64 requestedSpawn() {
  const char* spawned = std::getenv(kVariable);
  return spawned ? std::atoll(spawned) : -1;
}

// The one line the parent reads: `word` (frame, or why not), the milliseconds since the spawn, the resident
// megabytes and the shared objects mapped.
inline void report(const char* word, qint64 spawnedNs) {
  const double ms = static_cast<double>(steadyNanoseconds() - spawnedNs) / 1e6;
  std::printf("%s %.3f %.3f %d\n", word, ms, residentMegabytes(), mappedLibraries());
  std::fflush(stdout);
}

// The program's side: draws `window`, reports and ends the process on the spot (its end is not part of its
// start).
[[noreturn]] void drawReportAndExit(const std::shared_ptr<ui::Window>& window, qint64 spawnedNs);

}  // namespace first_frame

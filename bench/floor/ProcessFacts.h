#pragma once

// What the start benchmark's child and its floor each report of themselves, measured the same way in both.

#include <QByteArray>
#include <QFile>
#include <QSet>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace bench_process {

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

// What the parent hands each child: the sandbox to launch on, and when it spawned the child.
inline constexpr char kSandboxVariable[] = "KORRIN_BENCH_CHILD_SANDBOX";
inline constexpr char kSpawnedVariable[] = "KORRIN_BENCH_CHILD_SPAWNED_NS";

// The steady-clock time the parent spawned this process, or now when run by hand.
inline qint64 spawnedNanoseconds() {
  const char* spawned = std::getenv(kSpawnedVariable);
  return spawned ? std::atoll(spawned) : steadyNanoseconds();
}

// The one line the parent reads: whether the frame is the one wanted, the time since spawning, the resident size
// and the shared objects mapped.
inline void reportFrame(const char* word, qint64 spawnedNs) {
  const double ms = static_cast<double>(steadyNanoseconds() - spawnedNs) / 1e6;
  std::printf("%s %.3f %.3f %d\n", word, ms, residentMegabytes(), mappedLibraries());
  std::fflush(stdout);
}

}  // namespace bench_process

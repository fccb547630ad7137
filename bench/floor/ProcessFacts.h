#pragma once

// What the start benchmark's child and its floor each report of themselves, measured the same way in both.

#include <QByteArray>
#include <QFile>
#include <QSet>

#include <chrono>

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

}  // namespace bench_process

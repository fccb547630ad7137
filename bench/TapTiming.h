#pragma once

// Timing taps on the real program in a window (bench/WindowPhone.h): its frame log (app/FrameLog.h) read from
// outside, a click through the X server, and the first frame after a press.

#include "bench/WindowPhone.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace bench {

// What the frame log said, on the steady clock.
struct TapLog {
  std::vector<long long> presses;
  std::vector<long long> frames;

  void read(PhoneProcess& process) {
    for (const QByteArray& line : process.newLines()) {
      const QList<QByteArray> f = line.split(' ');
      if (f.size() < 2) continue;
      if (f[0] == "press") presses.push_back(f[1].toLongLong());
      if (f[0] == "frame") frames.push_back(f[1].toLongLong());
    }
  }
  // Reads until no frame came for `quiet` seconds (at most `limit`); false when the limit came first.
  bool settle(PhoneProcess& process, double quiet, double limit) {
    const long long start = steadyNanoseconds();
    while (true) {
      read(process);
      const long long now = steadyNanoseconds();
      const long long last = frames.empty() ? start : std::max(start, frames.back());
      if (double(now - last) / 1e9 >= quiet) return true;
      if (double(now - start) / 1e9 >= limit || !process.running()) return false;
    }
  }
  [[nodiscard]] std::optional<long long> firstFrameAfter(long long time) const {
    const auto it = std::upper_bound(frames.begin(), frames.end(), time);
    if (it == frames.end()) return std::nullopt;
    return *it;
  }
};

// A click at a window point, and the press the program heard for it.
inline std::optional<long long> click(const XDisplay& display, PhoneProcess& process, TapLog& log,
                                      const int (&at)[2]) {
  const std::size_t before = log.presses.size();
  if (!display.click(at[0], at[1])) return std::nullopt;
  if (!waitFor([&] {
        log.read(process);
        return log.presses.size() > before;
      },
               10)) {
    return std::nullopt;
  }
  return log.presses.back();
}

// How the window answered a tap, in milliseconds: the first frame after the press, and over the `span` seconds
// from that frame (a push's slide), the longest the window went without a frame, the press included, and the
// frames it drew.
struct TapAnswer {
  double firstMs = 0;
  double longestWaitMs = 0;
  int frames = 0;
};

// A click, then frames until the window rests; nothing when no frame answered or the window did not come to rest
// within `limit` seconds.
inline std::optional<TapAnswer> timedTap(const XDisplay& display, PhoneProcess& process, TapLog& log,
                                         const int (&at)[2], double quiet, double limit, double span = 0.35) {
  const auto press = click(display, process, log, at);
  if (!press || !log.settle(process, quiet, limit)) return std::nullopt;
  const auto answer = log.firstFrameAfter(*press);
  if (!answer) return std::nullopt;
  TapAnswer out;
  out.firstMs = double(*answer - *press) / 1e6;
  const long long end = *answer + static_cast<long long>(span * 1e9);
  long long last = *press;
  for (auto it = std::upper_bound(log.frames.begin(), log.frames.end(), *press);
       it != log.frames.end() && *it <= end; ++it) {
    out.longestWaitMs = std::max(out.longestWaitMs, double(*it - last) / 1e6);
    last = *it;
    ++out.frames;
  }
  return out;
}

inline double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace bench

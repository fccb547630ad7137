#pragma once

#include <QColor>
#include <QImage>

namespace korrintest {

// The first and last pixel columns holding a badge's red in the top bar's right end (its last 80 points, from 20
// to 64 points down) of a screenshot `scale` pixels a point; -1 and -1 when no column does.
struct RedColumns {
  int first = -1;
  int last = -1;
};

inline RedColumns barBadgeColumns(const QImage& shot, double scale) {
  RedColumns found;
  for (int x = int(shot.width() - 80 * scale); x < shot.width(); ++x) {
    for (int y = int(20 * scale); y < int(64 * scale); ++y) {
      const QColor c = shot.pixelColor(x, y);
      if (c.red() > 200 && c.green() < 80 && c.blue() < 80) {
        if (found.first < 0) found.first = x;
        found.last = x;
        break;
      }
    }
  }
  return found;
}

}  // namespace korrintest

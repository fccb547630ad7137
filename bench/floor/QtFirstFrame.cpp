// The floor of a process start: a bare Qt GUI program of the same build that starts offscreen, draws one frame of
// the phone's size with a line of Latin and Chinese text in the program's faces, and prints the time since its
// parent spawned it (nanoseconds of the steady clock in KORRIN_FIRST_FRAME), its resident size and the number of
// shared objects it has mapped, in the words and measures of the program's own first-frame report.
// Loading Qt, the platform plugin and the first fonts are in it; nothing of the program is.

#include "app/FirstFrame.h"

#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  const qint64 handed = first_frame::requestedSpawn();
  const qint64 spawnedNs = handed >= 0 ? handed : first_frame::steadyNanoseconds();
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);
  QImage frame(750, 1334, QImage::Format_ARGB32_Premultiplied);
  frame.fill(Qt::white);
  {
    QPainter p(&frame);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    p.scale(2, 2);
    QFont font;
    font.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("DejaVu Sans")});
    font.setPointSizeF(10);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QPointF(20, 640), QStringLiteral("Korrin 首页 聊天 我们 我的 12:30"));
  }
  first_frame::report(frame.isNull() ? "no-frame" : "frame", spawnedNs);
  return 0;
}

/*
 * Checks that text turned into a QR picture reads back unchanged, first from the bare picture and
 * then from a simulated camera frame with the code scaled and turned. It also pins what comes back
 * when there is nothing to read or too much to encode.
 */
#include "Classes/notes/KRQRCode.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace {

// A camera frame of 1080 by 1920 with the code printed somewhere on a grey, uneven background, turned as the
// phone was held.
QImage frameWithCode(const QImage& code, int printedSide, QPointF at, double degrees) {
  QImage frame(1080, 1920, QImage::Format_RGB32);
  frame.fill(QColor(120, 118, 110));
  QPainter p(&frame);
  for (int y = 0; y < frame.height(); y += 40) p.fillRect(0, y, frame.width(), 20, QColor(135, 130, 125));
  // Moving first and rotating second turns the code about its own centre, which lands on the given
  // point.
  p.translate(at);
  p.rotate(degrees);
  p.drawImage(QRectF(-printedSide / 2.0, -printedSide / 2.0, printedSide, printedSide), code);
  return frame;
}

TEST(KRQRCode, ACodeTheProgramMakesIsReadBackFromARenderedPicture) {
  struct Case {
    QString text;
    int printedSide;
    double degrees;
  };
  for (const Case& c : {Case{QStringLiteral("http://qr.korrin.test/q/8F3A2C/"), 600, 0},
                        Case{QStringLiteral("http://qr.korrin.test/q/8F3A2C/?from=card"), 420, 90},
                        Case{QStringLiteral("双鲤签 · 周末去海边"), 500, 180}}) {
    const QImage code = KRQRCode::imageWithText(c.text, 300);
    ASSERT_FALSE(code.isNull()) << c.text.toStdString();
    EXPECT_GE(code.width(), 300);
    EXPECT_EQ(KRQRCode::textInImage(code), c.text);
    EXPECT_EQ(KRQRCode::textInImage(frameWithCode(code, c.printedSide, {540, 900}, c.degrees)), c.text)
        << c.text.toStdString();
  }
}

TEST(KRQRCode, NoCodeAndTooMuchTextGiveNothing) {
  QImage blank(640, 480, QImage::Format_RGB32);
  blank.fill(Qt::white);
  EXPECT_FALSE(KRQRCode::textInImage(blank));
  EXPECT_FALSE(KRQRCode::textInImage(QImage()));
  // 8000 of these characters take 24000 bytes in UTF-8, while the largest QR symbol holds 2953
  // bytes.
  EXPECT_TRUE(KRQRCode::imageWithText(QString(8000, u'码'), 300).isNull());
}

}  // namespace

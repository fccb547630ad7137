/*
 * Draws the stills with QPainter and synthesises the tune and the clip, with nothing kept between
 * calls. One painted scene, taken at a moment between 0 and 1, serves the landscape, the poster
 * and the couple's photo at fixed moments, and the clip by stepping through them. The product and
 * the portrait are drawn on their own, but share the palettes and the heart. Sound and video are
 * encoded to a file in a temporary folder and read back into memory before that folder is removed.
 */
#include "standin/demo/DemoMedia.h"

#include "Platform/Media/AudioFile.h"
#include "Platform/Media/VideoWriter.h"

#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace standin::demo_media {
namespace {

// Colours are plain 0xRRGGBB with a zero alpha byte. QColor::fromRgb(QRgb) ignores that byte and
// paints opaque; QColor::fromRgba would make them fully transparent.
struct Palette {
  QRgb skyTop;
  QRgb skyBottom;
  QRgb sun;
  QRgb farHill;
  QRgb nearHill;
  QRgb heart;
};

// Dawn, noon sea, dusk, night, spring and autumn: nine pictures in a row never look alike.
constexpr std::array<Palette, 6> kPalettes{{
    {0xFFB3C7, 0xFFE5B4, 0xFFF6D5, 0x9C89B8, 0x6A4C93, 0xE0245E},
    {0x4FC3F7, 0xE1F5FE, 0xFFFDE7, 0x4DB6AC, 0x00796B, 0xFF5A79},
    {0xFF7043, 0xFFCC80, 0xFFF3E0, 0x8D6E63, 0x4E342E, 0xFF1744},
    {0x1A237E, 0x5C6BC0, 0xFFF9C4, 0x283593, 0x0D1542, 0xFF4081},
    {0x81D4FA, 0xF1F8E9, 0xFFFFFF, 0xAED581, 0x558B2F, 0xF06292},
    {0xFFCA28, 0xFFF8E1, 0xFFFFFF, 0xD4A373, 0x8D5524, 0xD81B60},
}};

// Two mirrored curves run from the tip up to the notch and back, so the path closes itself. The
// size is nominal: for 100, s is 50, the tip lies 45 below the centre and the notch 22.5 above it.
QPainterPath heartPath(QPointF centre, double size) {
  QPainterPath path;
  const double s = size / 2;
  path.moveTo(centre.x(), centre.y() + s * 0.9);
  path.cubicTo(centre.x() - s * 1.6, centre.y() - s * 0.2, centre.x() - s * 0.6, centre.y() - s * 1.3, centre.x(),
               centre.y() - s * 0.45);
  path.cubicTo(centre.x() + s * 0.6, centre.y() - s * 1.3, centre.x() + s * 1.6, centre.y() - s * 0.2, centre.x(),
               centre.y() + s * 0.9);
  return path;
}

// The ridge is a sine of 1.3 waves across the width, sampled at 49 points and joined to both
// bottom corners so that the fill covers the ground below it. As y grows downwards, a larger base
// means a lower hill.
QPainterPath hill(double w, double h, double base, double amplitude, double phase) {
  QPainterPath path;
  path.moveTo(0, h);
  for (int i = 0; i <= 48; ++i) {
    const double x = w * i / 48.0;
    path.lineTo(x, base + amplitude * std::sin(phase + x / w * 2.6 * std::numbers::pi));
  }
  path.lineTo(w, h);
  path.closeSubpath();
  return path;
}

// The scene at a moment `t` (0..1): the sun rises and the heart drifts, so a clip of it moves.
void paintScene(QPainter& p, int index, double w, double h, double t) {
  // An index past the sixth palette starts the colours again, but the sun, clouds and hills still
  // move with it: index 6 has the colours of index 0, with its sun at 0.32 of the width instead of
  // 0.2.
  const Palette& c = kPalettes[static_cast<std::size_t>(index) % kPalettes.size()];
  QLinearGradient sky(0, 0, 0, h);
  sky.setColorAt(0, QColor::fromRgb(c.skyTop));
  sky.setColorAt(1, QColor::fromRgb(c.skyBottom));
  p.fillRect(QRectF(0, 0, w, h), sky);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  const double side = std::min(w, h);
  // The remainder scatters neighbouring numbers: index 1 gives 7 and a sun at 0.62 of the width,
  // index 2 gives 4 and 0.44. For indexes from 0 up it stays between 0.2 and 0.74.
  const double sunX = w * (0.2 + 0.6 * ((index * 37 % 10) / 10.0));
  p.setBrush(QColor::fromRgb(c.sun));
  p.drawEllipse(QPointF(sunX, h * (0.32 - 0.12 * t)), side * 0.11, side * 0.11);
  // A few clouds or stars, placed by the number.
  p.setBrush(QColor(255, 255, 255, 150));
  for (int i = 0; i < 4; ++i) {
    // The remainder brings a cloud that drifts off the right edge back in at the left: for index 0
    // the last one starts at 0.94 of the width and would end at 1.04, so it ends at 0.04.
    const double x = std::fmod(w * (0.13 + 0.27 * i + 0.05 * index) + t * w * 0.1, w);
    p.drawEllipse(QPointF(x, h * (0.12 + 0.05 * ((index + i) % 3))), side * 0.08, side * 0.025);
  }
  p.setBrush(QColor::fromRgb(c.farHill));
  // Later shapes cover earlier ones, so the far hill must come before the near one, and the heart
  // last.
  p.drawPath(hill(w, h, h * 0.62, h * 0.06, index * 1.3));
  p.setBrush(QColor::fromRgb(c.nearHill));
  p.drawPath(hill(w, h, h * 0.78, h * 0.05, index * 2.1 + 1));
  p.setBrush(QColor::fromRgb(c.heart));
  // The sway is one full sine turn, between 0.42 and 0.58 of the width, so the heart is at the
  // same place at moments 0 and 1.
  p.drawPath(heartPath(QPointF(w * (0.5 + 0.08 * std::sin(t * 2 * std::numbers::pi)), h * 0.5), side * 0.22));
}

// The bytes are copied into memory because the caller's temporary folder, and not this function,
// deletes the file when the caller returns. A file that cannot be opened gives an empty array.
QByteArray readAndForget(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

}  // namespace

// A new QImage holds undefined pixels; no fill is needed because the scene's sky covers the whole
// area first. At moment 0.3 the heart stands a little right of the middle.
QImage picture(int index, int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  QPainter p(&image);
  paintScene(p, index, width, height, 0.3);
  return image;
}

// A null image gives an empty array, as QImage::save writes nothing for it.
QByteArray jpeg(const QImage& image, int quality) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG", quality);
  return bytes;
}

QImage goods(int index, int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(QColor::fromRgb(0xFFF1F3));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor::fromRgb(0xD7B899));
  p.drawRect(QRectF(0, height * 0.72, width, height * 0.28));
  // A book with a ribbon, its cover in the palette's colours.
  const Palette& c = kPalettes[static_cast<std::size_t>(index) % kPalettes.size()];
  // The book's foot is at 0.76 of the height and the table's edge at 0.72, so it stands on the
  // table instead of floating above it.
  const QRectF book(width * 0.3, height * 0.2, width * 0.4, height * 0.56);
  p.setBrush(QColor(0, 0, 0, 60));
  p.drawRoundedRect(book.translated(6, 6), 6, 6);
  p.setBrush(QColor::fromRgb(c.nearHill));
  p.drawRoundedRect(book, 6, 6);
  p.setBrush(QColor::fromRgb(c.heart));
  p.drawPath(heartPath(book.center(), book.width() * 0.45));
  p.setBrush(QColor::fromRgb(c.sun));
  // The ribbon is 1.08 times as long as the book, so its end hangs out below the cover.
  p.drawRect(QRectF(book.right() - book.width() * 0.18, book.top(), book.width() * 0.06, book.height() * 1.08));
  return image;
}

QImage poster(int index, int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  QPainter p(&image);
  // The shift by three and the later moment keep a poster from looking like the picture of the
  // same number: poster 0 takes the fourth palette, and its heart stands left of the middle.
  paintScene(p, index + 3, width, height, 0.8);
  p.setRenderHint(QPainter::Antialiasing);
  // Two figures against the scene, and the poster's dark band at the foot.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(20, 20, 30, 220));
  for (int i = 0; i < 2; ++i) {
    const double x = width * (0.38 + 0.24 * i);
    // Both radii come from the width, so the heads stay round in a portrait format.
    p.drawEllipse(QPointF(x, height * 0.55), width * 0.05, width * 0.05);
    p.drawRoundedRect(QRectF(x - width * 0.07, height * 0.6, width * 0.14, height * 0.22), 8, 8);
  }
  p.fillRect(QRectF(0, height * 0.84, width, height * 0.16), QColor(0, 0, 0, 170));
  return image;
}

QImage portrait(int index, int side, bool woman) {
  QImage image(side, side, QImage::Format_RGB32);
  QPainter p(&image);
  const Palette& c = kPalettes[static_cast<std::size_t>(index) % kPalettes.size()];
  QLinearGradient back(0, 0, 0, side);
  back.setColorAt(0, QColor::fromRgb(c.skyTop));
  back.setColorAt(1, QColor::fromRgb(c.skyBottom));
  p.fillRect(image.rect(), back);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  const double s = side;
  // Hair behind the head (long for her), the face, then the shoulders in the palette's deep colour.
  p.setBrush(QColor::fromRgb(0x3E2723));
  if (woman) {
    p.drawRoundedRect(QRectF(s * 0.27, s * 0.2, s * 0.46, s * 0.52), s * 0.2, s * 0.2);
  } else {
    p.drawEllipse(QPointF(s * 0.5, s * 0.37), s * 0.2, s * 0.19);
  }
  p.setBrush(QColor::fromRgb(0xFFE0C4));
  p.drawEllipse(QPointF(s * 0.5, s * 0.42), s * 0.16, s * 0.18);
  p.setBrush(QColor::fromRgb(c.nearHill));
  // The shoulders reach to 1.16 of the side, so their lower rounded corners fall outside the image
  // and are cut off.
  p.drawRoundedRect(QRectF(s * 0.18, s * 0.66, s * 0.64, s * 0.5), s * 0.22, s * 0.22);
  p.setBrush(QColor::fromRgb(0x3E2723));
  for (const double x : {0.44, 0.56}) p.drawEllipse(QPointF(s * x, s * 0.42), s * 0.015, s * 0.02);
  p.setBrush(QColor::fromRgb(c.heart));
  p.drawPath(heartPath(QPointF(s * 0.5, s * 0.84), s * 0.12));
  return image;
}

QImage couple(int index, int width, int height) {
  QImage image = picture(index, width, height);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  // Two figures side by side on the near hill, seen from behind, under the scene's heart.
  p.setBrush(QColor(40, 30, 50, 230));
  for (int i = 0; i < 2; ++i) {
    const double x = width * (0.43 + 0.14 * i);
    // Both bodies begin at the same height and each head rests on its body, so the smaller radius
    // makes the second figure the shorter one.
    const double r = height * (i == 0 ? 0.06 : 0.055);
    p.drawEllipse(QPointF(x, height * 0.66 - r), r, r);
    p.drawRoundedRect(QRectF(x - r * 1.3, height * 0.66, r * 2.6, height * 0.3), r, r);
  }
  return image;
}

QByteArray voice(double seconds, bool amr, QString* error) {
  media::AudioPcm pcm;
  pcm.sampleRate = amr ? media::AudioFile::kAmrSampleRate : 22050;
  pcm.channels = 1;
  const auto frames = static_cast<std::size_t>(seconds * pcm.sampleRate);
  pcm.samples.resize(frames);
  // Notes of a little tune, each swelling and fading like a hummed syllable.
  constexpr std::array<double, 6> kNotes{261.6, 293.7, 329.6, 392.0, 329.6, 293.7};
  const double noteLength = 0.4;
  for (std::size_t i = 0; i < frames; ++i) {
    const double time = double(i) / pcm.sampleRate;
    // At 1.0 s this is note 2 (329.6 Hz), exactly half way through, where the envelope peaks. The
    // six notes start again after 2.4 s.
    const auto note = static_cast<std::size_t>(time / noteLength);
    const double within = std::fmod(time, noteLength) / noteLength;
    // The envelope is zero at both ends of a note, which hides the jump in the wave when the
    // frequency changes; without it the change would click.
    const double envelope = std::sin(within * std::numbers::pi);
    const double f = kNotes[note % kNotes.size()];
    // The overtone adds at most 0.3, so a sample stays within 0.35 * 1.3 = 0.455, well below full
    // scale.
    pcm.samples[i] =
        float(0.35 * envelope *
              (std::sin(2 * std::numbers::pi * f * time) + 0.3 * std::sin(4 * std::numbers::pi * f * time)));
  }
  QTemporaryDir folder;
  const QString path = folder.filePath(amr ? QStringLiteral("voice.amr") : QStringLiteral("voice.m4a"));
  media::AudioEncodeSettings settings;
  settings.format = amr ? media::AudioFileFormat::AmrNb : media::AudioFileFormat::AacM4a;
  fnd::Error failure;
  if (!media::AudioFile::write(path, pcm, settings, &failure)) {
    if (error) *error = failure.localizedDescription();
    return {};
  }
  return readAndForget(path);
}

QByteArray video(int index, double seconds, int side, QString* error) {
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("clip.mp4"));
  media::VideoWriterSettings settings;
  settings.width = settings.height = side;
  settings.audioSampleRate = 0;
  fnd::Error failure;
  auto writer = media::VideoWriter::create(path, settings, &failure);
  // At least one frame is written, however short the clip asked for.
  const int frames = std::max(1, int(seconds * settings.frameRate));
  for (int i = 0; writer && i < frames; ++i) {
    QImage frame(side, side, QImage::Format_RGB32);
    QPainter p(&frame);
    paintScene(p, index, side, side, double(i) / frames);
    p.end();
    // Dropping the writer ends the loop and marks the failure, so the check below covers creating,
    // adding and finishing alike, with the reason in one place.
    if (!writer->addFrame(frame, &failure)) writer.reset();
  }
  // The file may be read only after finish() has succeeded; the null test comes first because a
  // failed writer is gone.
  if (!writer || !writer->finish(&failure)) {
    if (error) *error = failure.localizedDescription();
    return {};
  }
  return readAndForget(path);
}

}  // namespace standin::demo_media

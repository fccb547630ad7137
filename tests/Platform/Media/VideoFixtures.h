/*
 * Makes short movies whose picture tells the time, and reads a decoded picture back as words.
 * writeClip() paints the two pictures with quadrants(), feeds them to a VideoWriter as the first
 * and second half of the clip, and adds the tone on request. quadrantColours() goes the other way
 * and yields a string such as "red green blue yellow", so a test can tell from it which half a
 * frame came from.
 */
#pragma once

// Movies generated for the video tests: four coloured quadrants that swap left and right halfway through, with
// a 440 Hz tone.

#include "Platform/Media/VideoWriter.h"

#include <QColor>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace korrintest::video {

// First half: red | green over blue | yellow. Second half: the same mirrored (green | red over yellow | blue).
inline QImage quadrants(const QSize& size, bool mirrored) {
  // The image starts with undefined pixels, so the rectangles have to cover it. The right column
  // takes what the left leaves: a width of 321 gives 160 and 161.
  QImage image(size, QImage::Format_RGB32);
  QPainter painter(&image);
  const int w = size.width() / 2;
  const int h = size.height() / 2;
  const QColor left[2] = {Qt::red, Qt::blue};
  const QColor right[2] = {Qt::green, Qt::yellow};
  for (int row = 0; row < 2; ++row) {
    painter.fillRect(0, row * h, w, h, mirrored ? right[row] : left[row]);
    painter.fillRect(w, row * h, size.width() - w, h, mirrored ? left[row] : right[row]);
  }
  return image;
}

struct ClipSpec {
  QSize size{320, 240};
  double seconds = 2.0;
  int frameRate = 25;
  int rotation = 0;
  bool audio = true;
};

// A failed ASSERT returns from this function only; the caller carries on with whatever file is
// there.
inline void writeClip(const QString& path, const ClipSpec& spec) {
  media::VideoWriterSettings settings;
  settings.width = spec.size.width();
  settings.height = spec.size.height();
  settings.frameRate = spec.frameRate;
  settings.keyFrameInterval = spec.frameRate;
  settings.videoBitRate = 1000000;
  settings.rotation = spec.rotation;
  settings.audioSampleRate = spec.audio ? 44100 : 0;
  settings.audioChannels = 1;
  settings.audioBitRate = 64000;
  fnd::Error error;
  auto writer = media::VideoWriter::create(path, settings, &error);
  ASSERT_TRUE(writer) << error.localizedDescription().toStdString();
  // 2.0 s at 25 fps gives 50 frames, of which 0 to 24 are unmirrored. An odd count gives its extra
  // frame to the second half.
  const int frames = static_cast<int>(std::lround(spec.seconds * spec.frameRate));
  const QImage first = quadrants(spec.size, false);
  const QImage second = quadrants(spec.size, true);
  for (int i = 0; i < frames; ++i) {
    ASSERT_TRUE(writer->addFrame(i < frames / 2 ? first : second, &error));
  }
  if (spec.audio) {
    std::vector<float> tone(static_cast<size_t>(spec.seconds * 44100));
    for (size_t i = 0; i < tone.size(); ++i) {
      tone[i] = 0.5f * static_cast<float>(std::sin(2 * M_PI * 440.0 * static_cast<double>(i) / 44100.0));
    }
    ASSERT_TRUE(writer->addAudio(tone.data(), static_cast<qint64>(tone.size()), &error));
  }
  ASSERT_TRUE(writer->finish(&error)) << error.localizedDescription().toStdString();
}

// Colour names a probe can tell apart through lossy coding.
inline QString colourName(const QColor& c) {
  // Values from 90 to 160 are neither high nor low, so a blended pixel gets no colour name: (200,
  // 120, 30) becomes "other(#c8781e)".
  const auto high = [](int v) { return v > 160; };
  const auto low = [](int v) { return v < 90; };
  if (high(c.red()) && low(c.green()) && low(c.blue())) return QStringLiteral("red");
  if (low(c.red()) && high(c.green()) && low(c.blue())) return QStringLiteral("green");
  if (low(c.red()) && low(c.green()) && high(c.blue())) return QStringLiteral("blue");
  if (high(c.red()) && high(c.green()) && low(c.blue())) return QStringLiteral("yellow");
  if (high(c.red()) && high(c.green()) && high(c.blue())) return QStringLiteral("white");
  if (low(c.red()) && low(c.green()) && low(c.blue())) return QStringLiteral("black");
  return QStringLiteral("other(%1)").arg(c.name());
}

// The colours at the centres of the four quadrants: top left, top right, bottom left, bottom right.
inline std::string quadrantColours(const QImage& image) {
  // For 320 x 240 the samples lie at x 80 and 240, y 60 and 180, far from the edges where coding
  // blends neighbours.
  const int w = image.width();
  const int h = image.height();
  return QStringList{colourName(image.pixelColor(w / 4, h / 4)), colourName(image.pixelColor(3 * w / 4, h / 4)),
                     colourName(image.pixelColor(w / 4, 3 * h / 4)),
                     colourName(image.pixelColor(3 * w / 4, 3 * h / 4))}
      .join(u' ')
      .toStdString();
}

}  // namespace korrintest::video

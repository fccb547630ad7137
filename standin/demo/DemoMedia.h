#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace standin::demo_media {

// The demo couple's pictures, voice and video, made here rather than taken from anywhere: each is drawn or
// synthesised from its number alone, so every run makes the same bytes.

// A landscape of the scene numbered `index` (sky, sun, hills, a heart), any size.
[[nodiscard]] QImage picture(int index, int width, int height);
[[nodiscard]] QByteArray jpeg(const QImage& image, int quality = 85);
// The shop's and the films' pictures: a product on a table, a film poster (portrait).
[[nodiscard]] QImage goods(int index, int width, int height);
[[nodiscard]] QImage poster(int index, int width, int height);
// A user's picture: head and shoulders on the palette's sky, square.
[[nodiscard]] QImage portrait(int index, int side, bool woman);
// The couple's photo for the feed's cover: the two of them before the scene.
[[nodiscard]] QImage couple(int index, int width, int height);

// A hummed little tune of about `seconds`, as an AAC .m4a (notes) or AMR-NB (the chat's voice); empty on failure.
[[nodiscard]] QByteArray voice(double seconds, bool amr, QString* error = nullptr);
// A short square clip of the scene moving (H.264 + AAC in MPEG-4); empty on failure.
[[nodiscard]] QByteArray video(int index, double seconds, int side, QString* error = nullptr);

}  // namespace standin::demo_media

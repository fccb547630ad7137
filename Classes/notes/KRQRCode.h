#pragma once

#include <QImage>
#include <QString>

#include <optional>

// QR codes made and read through ui::QRCodes (zxing-cpp, opened on first use). Only QR codes are recognised;
// of several in a picture the first found is taken.
namespace KRQRCode {

// The code of the text as a black-on-white picture of at least `side` pixels a side (with its quiet zone);
// a null image when the text does not fit a QR code.
[[nodiscard]] QImage imageWithText(const QString& text, int side);
// The text of the first QR code in the picture (a camera frame or a photo), any orientation.
[[nodiscard]] std::optional<QString> textInImage(const QImage& image);

}  // namespace KRQRCode

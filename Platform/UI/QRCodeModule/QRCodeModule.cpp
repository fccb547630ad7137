// The QR code module (libkorrin_qr_codes.so): zxing-cpp's writer and reader behind ui::QRCodes.
#include "Platform/UI/QRCodes.h"

#include <ZXing/BarcodeFormat.h>
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>
#include <ZXing/ReadBarcode.h>

#include <exception>

namespace {

QImage imageWithText(const QString& text, int side) {
  try {
    ZXing::MultiFormatWriter writer(ZXing::BarcodeFormat::QRCode);
    writer.setMargin(4);
    writer.setEncoding(ZXing::CharacterSet::UTF8);
    const ZXing::BitMatrix matrix = writer.encode(text.toStdString(), side, side);
    QImage image(matrix.width(), matrix.height(), QImage::Format_Grayscale8);
    for (int y = 0; y < matrix.height(); ++y) {
      uchar* row = image.scanLine(y);
      for (int x = 0; x < matrix.width(); ++x) row[x] = matrix.get(x, y) ? 0 : 255;
    }
    return image;
  } catch (const std::exception&) {
    // Too long for a QR code.
    return {};
  }
}

std::optional<QString> textInImage(const QImage& image) {
  if (image.isNull()) return std::nullopt;
  // The reader works on luminance; a grey copy costs one pass and keeps the caller's frame as it is.
  const QImage grey = image.format() == QImage::Format_Grayscale8 ? image : image.convertToFormat(QImage::Format_Grayscale8);
  const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                              static_cast<int>(grey.bytesPerLine()));
  ZXing::DecodeHints hints;
  hints.setFormats(ZXing::BarcodeFormat::QRCode);
  hints.setTryRotate(true);
  const ZXing::Result result = ZXing::ReadBarcode(view, hints);
  if (!result.isValid()) return std::nullopt;
  return QString::fromStdString(result.text());
}

const ui::QRCodes kCodes{&imageWithText, &textInImage};

}  // namespace

extern "C" __attribute__((visibility("default"))) const ui::QRCodes* KORRIN_QR_CODES_ENTRY() { return &kCodes; }

#include "Classes/notes/KRQRCode.h"

#include "Platform/UI/QRCodes.h"

namespace KRQRCode {

// Without the module no code is made or found; the console has said why.
QImage imageWithText(const QString& text, int side) {
  const ui::QRCodes* codes = ui::qrCodes();
  return codes ? codes->imageWithText(text, side) : QImage();
}

std::optional<QString> textInImage(const QImage& image) {
  const ui::QRCodes* codes = ui::qrCodes();
  return codes ? codes->textInImage(image) : std::nullopt;
}

}  // namespace KRQRCode

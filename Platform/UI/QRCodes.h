#pragma once

#include "Platform/Foundation/Bundle.h"

#include <QImage>
#include <QString>

#include <optional>

namespace ui {

// QR codes are made and read by zxing-cpp in a module of our own (`korrin_qr_codes`, Platform/UI/QRCodeModule),
// opened on the first call: linked into the program, the library would be mapped and bound at every start for
// the few screens that show or scan a code. Only QR codes are recognised.
struct QRCodes {
  // The code of the text as a black-on-white picture of at least `side` pixels a side (with its quiet zone);
  // a null image when the text does not fit a QR code.
  QImage (*imageWithText)(const QString& text, int side);
  // The text of the first QR code found in the picture, any orientation.
  std::optional<QString> (*textInImage)(const QImage& image);
};

// The module's one exported function (extern "C").
#define KORRIN_QR_CODES_ENTRY korrin_qr_codes_v1
inline constexpr char kQRCodesEntry[] = KORRIN_MODULE_ENTRY_NAME(KORRIN_QR_CODES_ENTRY);
// The module's file name, as the build makes it.
inline constexpr char kQRCodesFileName[] = "libkorrin_qr_codes.so";

// The functions, the module opened on the first call (beside the executable, then where the build put it);
// nullptr when it cannot be opened, which the console says once.
[[nodiscard]] const QRCodes* qrCodes();

}  // namespace ui

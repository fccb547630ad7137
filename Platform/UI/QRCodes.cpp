#include "Platform/UI/QRCodes.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Console.h"

#include <QStringList>

namespace ui {

namespace {

const QRCodes* open(QStringList* failures) {
#ifdef KORRIN_QR_CODES_MODULE
  const QString built = QStringLiteral(KORRIN_QR_CODES_MODULE);
#else
  const QString built;
#endif
  for (const QString& path : fnd::Bundle::modulePlaces(QString::fromLatin1(kQRCodesFileName), built)) {
    QString failure;
    if (const auto* codes = fnd::Bundle::openModule<const QRCodes>(path, kQRCodesEntry, QStringLiteral("QR code"),
                                                                   &failure)) {
      return codes;
    }
    *failures << failure;
  }
  return nullptr;
}

}  // namespace

const QRCodes* qrCodes() {
  // Looked for once: a scanner asks for every camera frame.
  static const QRCodes* const codes = [] {
    QStringList failures;
    const QRCodes* found = open(&failures);
    if (!found) {
      fnd::Console::log(QStringLiteral("qr: QR codes are not available (%1)").arg(failures.join(QStringLiteral("; "))));
    }
    return found;
  }();
  return codes;
}

}  // namespace ui

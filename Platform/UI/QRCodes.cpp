#include "Platform/UI/QRCodes.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Console.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <dlfcn.h>

namespace ui {

namespace {

const QRCodes* open(QStringList* failures) {
#ifdef KORRIN_QR_CODES_MODULE
  const QString built = QStringLiteral(KORRIN_QR_CODES_MODULE);
#else
  const QString built;
#endif
  for (const QString& path : fnd::Bundle::modulePlaces(QString::fromLatin1(kQRCodesFileName), built)) {
    if (!QFileInfo::exists(path)) {
      *failures << QStringLiteral("%1: no such file").arg(path);
      continue;
    }
    // Local: zxing-cpp's names stay out of the process's global scope. Never closed.
    void* handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* text = ::dlerror();
      *failures << (text ? QString::fromLocal8Bit(text) : QStringLiteral("%1: cannot be opened").arg(path));
      continue;
    }
    const auto entry = reinterpret_cast<QRCodesEntry>(::dlsym(handle, kQRCodesEntry));
    if (const QRCodes* codes = entry ? entry() : nullptr) return codes;
    ::dlclose(handle);
    *failures << QStringLiteral("%1: not a QR code module of this build (no %2)")
                     .arg(path, QString::fromLatin1(kQRCodesEntry));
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

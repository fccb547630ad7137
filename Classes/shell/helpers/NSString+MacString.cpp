#include "Classes/shell/helpers/NSString+MacString.h"

#include "Platform/Foundation/Console.h"
#include "Platform/Foundation/Device.h"

#include <QFile>

#include <net/if.h>

namespace NSString_MacString {

std::optional<QString> macString() {
  const char* const name = "en0";
  if (::if_nametoindex(name) == 0) {
    fnd::Console::log(QStringLiteral("Error: if_nametoindex error"));
    return std::nullopt;
  }
  // The kernel's own text of the address; read from it, the start does not load Qt's network library.
  QFile file(QStringLiteral("/sys/class/net/%1/address").arg(QLatin1String(name)));
  const QString address =
      file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll().trimmed()).toUpper() : QString();
  // Six bytes, "%02X" each, joined by colons.
  if (address.size() != 17) {
    fnd::Console::log(QStringLiteral("Error: sysctl, take 2"));
    return std::nullopt;
  }
  return address;
}

QString idfaString() { return fnd::Device::advertisingIdentifier(); }

QString idfvString() { return fnd::Device::identifierForVendor(); }

}  // namespace NSString_MacString

#include "Classes/DB/KRStoreQuotes.h"

#include "Platform/Foundation/Sandbox.h"

#include <QFile>
#include <QXmlStreamReader>

namespace KRStoreQuotes {

QStringList resourceQuotes() {
  QFile file(fnd::Sandbox::resourcesPath() + QStringLiteral("/quotes.plist"));
  if (!file.open(QIODevice::ReadOnly)) {
    return {};
  }
  // Only the top-level array's texts matter here.
  QXmlStreamReader xml(&file);
  QStringList out;
  int depth = 0;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement()) {
      if (xml.name() == QLatin1String("array")) {
        ++depth;
      } else if (depth == 1 && xml.name() == QLatin1String("string")) {
        out << xml.readElementText();
      }
    } else if (xml.isEndElement() && xml.name() == QLatin1String("array")) {
      --depth;
    }
  }
  return xml.hasError() ? QStringList() : out;
}

}  // namespace KRStoreQuotes

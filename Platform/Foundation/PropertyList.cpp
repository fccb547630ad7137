#include "Platform/Foundation/PropertyList.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QTimeZone>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>
#include <limits>

namespace fnd {
namespace {

Q_LOGGING_CATEGORY(lcPlist, "korrin.plist")

// Deeper nesting than any list of ours; the limit keeps hostile input from exhausting the stack.
constexpr int kMaxDepth = 256;

class Reader final {
 public:
  explicit Reader(QByteArrayView xml) : xml_(QByteArray::fromRawData(xml.data(), xml.size())) {}

  std::optional<QVariant> run() {
    if (!xml_.readNextStartElement()) {
      return failed(QStringLiteral("no root element"));
    }
    std::optional<QVariant> result;
    if (xml_.name() == QLatin1String("plist")) {
      if (!xml_.readNextStartElement()) {
        return failed(QStringLiteral("empty plist"));
      }
      result = value(0);
      if (!result) return std::nullopt;
      if (xml_.readNextStartElement()) {
        return failed(QStringLiteral("more than one value in the plist"));
      }
    } else {
      result = value(0);
      if (!result) return std::nullopt;
    }
    // Whatever follows the root must still be well-formed and hold no further element.
    while (!xml_.atEnd()) {
      xml_.readNext();
      if (xml_.isStartElement()) {
        return failed(QStringLiteral("content after the root element"));
      }
    }
    if (xml_.hasError()) {
      return failed(xml_.errorString());
    }
    return result;
  }

  [[nodiscard]] QString errorText() const { return error_; }

 private:
  std::optional<QVariant> failed(const QString& why) {
    if (error_.isEmpty()) {
      const QString reason = xml_.hasError() ? xml_.errorString() : why;
      error_ = QStringLiteral("%1 at line %2, column %3").arg(reason).arg(xml_.lineNumber()).arg(xml_.columnNumber());
    }
    return std::nullopt;
  }

  std::optional<QString> text() {
    const QString t = xml_.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
    if (xml_.hasError()) {
      failed(xml_.errorString());
      return std::nullopt;
    }
    return t;
  }

  // Called at a start element; leaves the reader at its end element.
  std::optional<QVariant> value(int depth) {
    if (depth > kMaxDepth) {
      return failed(QStringLiteral("nested too deeply"));
    }
    const QString tag = xml_.name().toString();
    if (tag == QLatin1String("dict")) return dict(depth);
    if (tag == QLatin1String("array")) return array(depth);
    const auto content = text();
    if (!content) return std::nullopt;
    if (tag == QLatin1String("string")) return QVariant(*content);
    if (tag == QLatin1String("integer")) {
      bool ok = false;
      const qlonglong n = content->trimmed().toLongLong(&ok);
      if (!ok) return failed(QStringLiteral("bad integer \"%1\"").arg(content->left(40)));
      return QVariant(n);
    }
    if (tag == QLatin1String("real")) {
      bool ok = false;
      const double d = content->trimmed().toDouble(&ok);
      if (!ok || !std::isfinite(d)) return failed(QStringLiteral("bad real \"%1\"").arg(content->left(40)));
      return QVariant(d);
    }
    if (tag == QLatin1String("true") || tag == QLatin1String("false")) {
      if (!content->trimmed().isEmpty()) return failed(QStringLiteral("text inside <%1/>").arg(tag));
      return QVariant(tag == QLatin1String("true"));
    }
    if (tag == QLatin1String("date")) {
      QDateTime when = QDateTime::fromString(content->trimmed(), Qt::ISODate);
      if (!when.isValid()) return failed(QStringLiteral("bad date \"%1\"").arg(content->left(40)));
      return QVariant(when.toUTC());
    }
    if (tag == QLatin1String("data")) {
      QByteArray base64 = content->toLatin1();
      base64.removeIf([](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
      auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
      if (!decoded) return failed(QStringLiteral("bad data"));
      return QVariant(decoded.decoded);
    }
    return failed(QStringLiteral("unknown element <%1>").arg(tag.left(40)));
  }

  std::optional<QVariant> dict(int depth) {
    QVariantMap map;
    while (xml_.readNextStartElement()) {
      if (xml_.name() != QLatin1String("key")) {
        return failed(QStringLiteral("<%1> where a <key> belongs").arg(xml_.name().left(40)));
      }
      const auto key = text();
      if (!key) return std::nullopt;
      if (!xml_.readNextStartElement()) {
        return failed(QStringLiteral("key \"%1\" without a value").arg(key->left(40)));
      }
      auto element = value(depth + 1);
      if (!element) return std::nullopt;
      map.insert(*key, *element);
    }
    if (xml_.hasError()) return failed(xml_.errorString());
    return QVariant(map);
  }

  std::optional<QVariant> array(int depth) {
    QVariantList list;
    while (xml_.readNextStartElement()) {
      auto element = value(depth + 1);
      if (!element) return std::nullopt;
      list.append(*element);
    }
    if (xml_.hasError()) return failed(xml_.errorString());
    return QVariant(list);
  }

  QXmlStreamReader xml_;
  QString error_;
};

// XML 1.0 has no way to carry most control characters, nor unpaired surrogates; writing them would give a
// file that no longer reads.
bool isXmlText(const QString& text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text.at(i).unicode();
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
    if (c == 0xFFFE || c == 0xFFFF) return false;
    if (QChar::isHighSurrogate(c)) {
      if (i + 1 >= text.size() || !QChar::isLowSurrogate(text.at(i + 1).unicode())) return false;
      ++i;
    } else if (QChar::isLowSurrogate(c)) {
      return false;
    }
  }
  return true;
}

class Writer final {
 public:
  explicit Writer(QByteArray* out) : xml_(out) { xml_.setAutoFormattingIndent(-1); }

  bool run(const QVariant& value) {
    xml_.setAutoFormatting(true);
    xml_.writeStartDocument();
    xml_.writeDTD(QStringLiteral(
        R"(<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">)"));
    xml_.writeStartElement(QStringLiteral("plist"));
    xml_.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    if (!write(value, QStringLiteral("(root)"), 0)) return false;
    xml_.writeEndElement();
    xml_.writeEndDocument();
    return !xml_.hasError();
  }

  [[nodiscard]] QString errorText() const { return error_; }

 private:
  bool refuse(const QString& where, const QString& why) {
    error_ = QStringLiteral("%1 cannot go into a property list: %2").arg(where, why);
    return false;
  }

  // A reader turns a raw carriage return into a line feed; as a character reference it survives.
  void writeText(const QString& tag, const QString& text) {
    xml_.writeStartElement(tag);
    const auto parts = QStringView(text).split(u'\r');
    for (qsizetype i = 0; i < parts.size(); ++i) {
      if (i > 0) xml_.writeEntityReference(QStringLiteral("#13"));
      if (!parts[i].isEmpty()) xml_.writeCharacters(parts[i].toString());
    }
    xml_.writeEndElement();
  }

  bool write(const QVariant& value, const QString& where, int depth) {
    if (depth > kMaxDepth) return refuse(where, QStringLiteral("nested too deeply"));
    if (!value.isValid() || value.metaType().id() == QMetaType::Nullptr) {
      return refuse(where, QStringLiteral("null"));
    }
    switch (value.metaType().id()) {
      case QMetaType::QVariantMap:
      case QMetaType::QVariantHash: {
        QVariantMap map;
        if (value.metaType().id() == QMetaType::QVariantMap) {
          map = value.toMap();
        } else {
          const QVariantHash hash = value.toHash();
          for (auto it = hash.cbegin(); it != hash.cend(); ++it) map.insert(it.key(), it.value());
        }
        xml_.writeStartElement(QStringLiteral("dict"));
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
          if (!isXmlText(it.key())) return refuse(where, QStringLiteral("a key with characters XML cannot hold"));
          writeText(QStringLiteral("key"), it.key());
          if (!write(it.value(), where + QLatin1Char('.') + it.key(), depth + 1)) return false;
        }
        xml_.writeEndElement();
        return true;
      }
      case QMetaType::QVariantList:
      case QMetaType::QStringList: {
        const QVariantList list = value.toList();
        xml_.writeStartElement(QStringLiteral("array"));
        for (qsizetype i = 0; i < list.size(); ++i) {
          if (!write(list.at(i), QStringLiteral("%1[%2]").arg(where).arg(i), depth + 1)) return false;
        }
        xml_.writeEndElement();
        return true;
      }
      case QMetaType::QString:
        if (!isXmlText(value.toString())) return refuse(where, QStringLiteral("characters XML cannot hold"));
        writeText(QStringLiteral("string"), value.toString());
        return true;
      case QMetaType::Bool:
        xml_.writeEmptyElement(value.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
        return true;
      case QMetaType::Int:
      case QMetaType::UInt:
      case QMetaType::LongLong:
      case QMetaType::Long:
      case QMetaType::ULong:
      case QMetaType::Short:
      case QMetaType::UShort:
      case QMetaType::SChar:
      case QMetaType::UChar:
        xml_.writeTextElement(QStringLiteral("integer"), QString::number(value.toLongLong()));
        return true;
      case QMetaType::ULongLong: {
        const qulonglong u = value.toULongLong();
        if (u > static_cast<qulonglong>(std::numeric_limits<qint64>::max())) {
          return refuse(where, QStringLiteral("integer out of range"));
        }
        xml_.writeTextElement(QStringLiteral("integer"), QString::number(u));
        return true;
      }
      case QMetaType::Double:
      case QMetaType::Float: {
        const double d = value.toDouble();
        if (!std::isfinite(d)) return refuse(where, QStringLiteral("not a finite number"));
        xml_.writeTextElement(QStringLiteral("real"), QString::number(d, 'g', QLocale::FloatingPointShortest));
        return true;
      }
      case QMetaType::QDateTime: {
        const QDateTime when = value.toDateTime();
        if (!when.isValid()) return refuse(where, QStringLiteral("invalid date"));
        const QDateTime utc = when.toUTC();
        // Whole seconds as usual; milliseconds only when there are some, so nothing is lost.
        const QString format = utc.time().msec() == 0 ? QStringLiteral("yyyy-MM-ddTHH:mm:ssZ")
                                                      : QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ");
        xml_.writeTextElement(QStringLiteral("date"), utc.toString(format));
        return true;
      }
      case QMetaType::QByteArray:
        xml_.writeTextElement(QStringLiteral("data"), QString::fromLatin1(value.toByteArray().toBase64()));
        return true;
      default:
        return refuse(where, QStringLiteral("unsupported type %1").arg(QLatin1String(value.typeName())));
    }
  }

  QXmlStreamWriter xml_;
  QString error_;
};

void report(Error* error, const QString& message) {
  qCWarning(lcPlist).noquote() << "Property list:" << message;
  if (error != nullptr) {
    *error = Error{PropertyList::kErrorDomain, 3840, {{kLocalizedDescriptionKey, message}}};
  }
}

}  // namespace

std::optional<QVariant> PropertyList::read(QByteArrayView xml, Error* error) {
  Reader reader(xml);
  auto result = reader.run();
  if (!result) {
    report(error, reader.errorText());
  }
  return result;
}

std::optional<QVariant> PropertyList::readFile(const QString& path, Error* error) {
  const auto data = FileManager::contentsAtPath(path, error);
  if (!data) return std::nullopt;
  return read(*data, error);
}

std::optional<QByteArray> PropertyList::write(const QVariant& value, Error* error) {
  QByteArray out;
  Writer writer(&out);
  if (!writer.run(value)) {
    report(error, writer.errorText());
    return std::nullopt;
  }
  return out;
}

bool PropertyList::writeFile(const QVariant& value, const QString& path, FileManager::Protection protection,
                             Error* error) {
  const auto bytes = write(value, error);
  if (!bytes) return false;
  return FileManager::writeAtomically(path, *bytes, protection, error);
}

bool PropertyList::fuzzOne(const std::uint8_t* data, std::size_t size) {
  const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  Error error;
  const auto value = read(bytes, &error);
  if (!value) {
    return error.domain == kErrorDomain && !error.localizedDescription().isEmpty();
  }
  const auto written = write(*value);
  if (!written) return false;
  const auto again = read(*written);
  return again && *again == *value;
}

}  // namespace fnd

#include "Platform/Foundation/PercentEncoding.h"

#include <QByteArray>
#include <QStringDecoder>

#include <cstring>

namespace fnd {
namespace {

bool isUnreserved(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

bool isLegalPunctuation(char c) { return c != '\0' && std::strchr("!*'();:@&=+$,/?#[]", c) != nullptr; }

int hexValue(QChar c) {
  const char16_t u = c.unicode();
  if (u >= '0' && u <= '9') return u - '0';
  if (u >= 'a' && u <= 'f') return u - 'a' + 10;
  if (u >= 'A' && u <= 'F') return u - 'A' + 10;
  return -1;
}

}  // namespace

QString PercentEncoding::encode(const QString& text, const QString& reserved) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const QByteArray utf8 = text.toUtf8();
  QString out;
  out.reserve(utf8.size() * 3);
  for (const char c : utf8) {
    const bool keep = isUnreserved(c) || (isLegalPunctuation(c) && !reserved.contains(QLatin1Char(c)));
    if (keep) {
      out.append(QLatin1Char(c));
    } else {
      const auto byte = static_cast<unsigned char>(c);
      out.append(QLatin1Char('%'));
      out.append(QLatin1Char(kHex[byte >> 4]));
      out.append(QLatin1Char(kHex[byte & 0x0F]));
    }
  }
  return out;
}

std::optional<QString> PercentEncoding::decode(const QString& text) {
  QByteArray bytes;
  bytes.reserve(text.size());
  qsizetype plainStart = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text.at(i) != QLatin1Char('%')) {
      continue;
    }
    // Plain runs go over whole, so surrogate pairs reach UTF-8 intact.
    bytes.append(QStringView(text).mid(plainStart, i - plainStart).toUtf8());
    if (i + 2 >= text.size()) {
      return std::nullopt;
    }
    const int hi = hexValue(text.at(i + 1));
    const int lo = hexValue(text.at(i + 2));
    if (hi < 0 || lo < 0) {
      return std::nullopt;
    }
    bytes.append(static_cast<char>((hi << 4) | lo));
    i += 2;
    plainStart = i + 1;
  }
  bytes.append(QStringView(text).mid(plainStart).toUtf8());
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString result = decoder.decode(bytes);
  if (decoder.hasError()) {
    return std::nullopt;
  }
  return result;
}

}  // namespace fnd

#include "Platform/Foundation/URL.h"

#include "Platform/Foundation/PercentEncoding.h"

#include <QFileInfo>

namespace fnd {
namespace {

bool isHex(QChar c) {
  const char16_t u = c.unicode();
  return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}

// Only characters a URL may hold as written; QUrl alone would take spaces in paths and any Unicode.
bool hasOnlyUrlCharacters(const QString& text) {
  int hashes = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text.at(i).unicode();
    if (c <= 0x20 || c >= 0x7F) return false;
    switch (c) {
      case '"':
      case '<':
      case '>':
      case '\\':
      case '^':
      case '`':
      case '{':
      case '|':
      case '}':
        return false;
      case '#':
        if (++hashes > 1) return false;
        break;
      case '%':
        if (i + 2 >= text.size() || !isHex(text.at(i + 1)) || !isHex(text.at(i + 2))) return false;
        break;
      default:
        break;
    }
  }
  return true;
}

// Reserved inside a query name or value; everything a URL cannot hold is escaped anyway.
const QString kQueryReserved = QStringLiteral("&=+#[]");

}  // namespace

std::optional<URL> URL::URLWithString(const QString& text) {
  if (text.isEmpty() || !hasOnlyUrlCharacters(text)) {
    return std::nullopt;
  }
  QUrl parsed(text, QUrl::StrictMode);
  if (!parsed.isValid()) {
    return std::nullopt;
  }
  URL url;
  url.text_ = text;
  url.absolute_ = text;
  url.url_ = parsed;
  return url;
}

std::optional<URL> URL::URLWithString(const QString& text, const URL& base) {
  auto relative = URLWithString(text);
  if (!relative) {
    return std::nullopt;
  }
  const QUrl resolved = base.url_.resolved(relative->url_);
  if (!resolved.isValid()) {
    return std::nullopt;
  }
  relative->url_ = resolved;
  relative->absolute_ = resolved.toString(QUrl::FullyEncoded);
  relative->hasBase_ = true;
  return relative;
}

URL URL::fileURLWithPath(const QString& path) {
  const QUrl file = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
  URL url;
  url.url_ = file;
  url.text_ = file.toString(QUrl::FullyEncoded);
  url.absolute_ = url.text_;
  return url;
}

std::optional<URL> URL::build(const Parts& parts) {
  QUrl url;
  url.setScheme(parts.scheme);
  if (!parts.host.isEmpty()) url.setHost(parts.host);
  if (parts.port) url.setPort(*parts.port);
  url.setPath(parts.path, QUrl::DecodedMode);
  if (parts.queryItems) url.setQuery(joinQuery(*parts.queryItems), QUrl::StrictMode);
  if (parts.fragment) url.setFragment(*parts.fragment, QUrl::DecodedMode);
  if (!url.isValid()) {
    return std::nullopt;
  }
  return URLWithString(url.toString(QUrl::FullyEncoded));
}

std::optional<int> URL::port() const {
  const int p = url_.port();
  if (p < 0) return std::nullopt;
  return p;
}

QString URL::path() const {
  QString p = url_.path(QUrl::FullyDecoded);
  if (p.size() > 1 && p.endsWith(QLatin1Char('/'))) p.chop(1);
  return p;
}

QString URL::lastPathComponent() const {
  const QString p = path();
  if (p == QLatin1String("/")) return p;
  return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}

QString URL::pathExtension() const {
  const QString last = lastPathComponent();
  const auto dot = last.lastIndexOf(QLatin1Char('.'));
  if (dot <= 0 || dot == last.size() - 1) return {};
  return last.mid(dot + 1);
}

std::optional<QString> URL::query() const {
  if (!url_.hasQuery()) return std::nullopt;
  return url_.query(QUrl::FullyEncoded);
}

QList<URL::QueryItem> URL::queryItems() const {
  const auto q = query();
  return q ? splitQuery(*q) : QList<QueryItem>();
}

std::optional<QString> URL::fragment() const {
  if (!url_.hasFragment()) return std::nullopt;
  return url_.fragment(QUrl::FullyDecoded);
}

QList<URL::QueryItem> URL::splitQuery(const QString& query) {
  QList<QueryItem> items;
  if (query.isEmpty()) return items;
  for (const QString& piece : query.split(QLatin1Char('&'))) {
    const auto eq = piece.indexOf(QLatin1Char('='));
    const QString rawName = eq < 0 ? piece : piece.left(eq);
    // A part that does not unescape is kept as written rather than dropped.
    QueryItem item{PercentEncoding::decode(rawName).value_or(rawName), std::nullopt};
    if (eq >= 0) {
      const QString rawValue = piece.mid(eq + 1);
      item.value = PercentEncoding::decode(rawValue).value_or(rawValue);
    }
    items.append(item);
  }
  return items;
}

QString URL::joinQuery(const QList<QueryItem>& items) {
  QStringList pieces;
  for (const QueryItem& item : items) {
    QString piece = PercentEncoding::encode(item.name, kQueryReserved);
    if (item.value) piece += QLatin1Char('=') + PercentEncoding::encode(*item.value, kQueryReserved);
    pieces.append(piece);
  }
  return pieces.join(QLatin1Char('&'));
}

QString URL::appendQuery(const QString& urlText, const QString& query) {
  if (query.isEmpty()) return urlText;
  return urlText + (urlText.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) + query;
}

}  // namespace fnd

#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace fnd {

// A URL that keeps the text it was made from. The text is what absoluteString() and relativeString()
// answer (nothing is normalised), so digests of a link stay stable; the parts are read through QUrl.
// A URL made relative to a base answers its own text as relativeString() and the resolved text as
// absoluteString(); a URL without a base answers its whole text for both.
class URL final {
 public:
  struct QueryItem {
    QString name;
    std::optional<QString> value;  // "a" has no value, "a=" an empty one
    bool operator==(const QueryItem&) const = default;
  };

  // Parts for building a URL; the path and the query items are given unescaped.
  struct Parts {
    QString scheme;
    QString host;
    std::optional<int> port;
    QString path;
    std::optional<QList<QueryItem>> queryItems;
    std::optional<QString> fragment;
  };

  // Empty for text that is not a URL: empty text, spaces, non-ASCII or other characters a URL cannot
  // hold unescaped, broken "%" escapes, a second "#", a bad port.
  [[nodiscard]] static std::optional<URL> URLWithString(const QString& text);
  [[nodiscard]] static std::optional<URL> URLWithString(const QString& text, const URL& base);
  // An absolute file URL; a relative path is taken from the current directory.
  [[nodiscard]] static URL fileURLWithPath(const QString& path);
  [[nodiscard]] static std::optional<URL> build(const Parts& parts);

  [[nodiscard]] QString absoluteString() const { return absolute_; }
  [[nodiscard]] QString relativeString() const { return text_; }
  [[nodiscard]] bool hasBase() const { return hasBase_; }

  [[nodiscard]] QString scheme() const { return url_.scheme(); }
  [[nodiscard]] QString host() const { return url_.host(QUrl::FullyDecoded); }
  [[nodiscard]] std::optional<int> port() const;
  // Unescaped; a trailing "/" is dropped except for the root itself.
  [[nodiscard]] QString path() const;
  [[nodiscard]] QString lastPathComponent() const;
  // The part after the last "." of the last path component; "" when there is none.
  [[nodiscard]] QString pathExtension() const;
  // Escaped, as written.
  [[nodiscard]] std::optional<QString> query() const;
  [[nodiscard]] QList<QueryItem> queryItems() const;
  [[nodiscard]] std::optional<QString> fragment() const;
  [[nodiscard]] bool isFileURL() const { return url_.isLocalFile(); }
  [[nodiscard]] QUrl toQUrl() const { return url_; }

  // "a=1&b" into items, unescaping names and values ("+" stays "+").
  [[nodiscard]] static QList<QueryItem> splitQuery(const QString& query);
  // Items into a query, escaping what would change its meaning ("&", "=", "+", "#", spaces, non-ASCII ...).
  [[nodiscard]] static QString joinQuery(const QList<QueryItem>& items);
  // The text, then "&" when it already holds a "?" or else "?", then the query; an empty query changes
  // nothing.
  [[nodiscard]] static QString appendQuery(const QString& urlText, const QString& query);

  bool operator==(const URL& other) const { return absolute_ == other.absolute_; }

 private:
  URL() = default;

  QString text_;
  QString absolute_;
  QUrl url_;  // resolved against the base, if any
  bool hasBase_ = false;
};

}  // namespace fnd

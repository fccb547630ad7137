#pragma once

#include "Platform/Foundation/URL.h"

#include <QFont>
#include <QJsonValue>
#include <QSizeF>
#include <QString>
#include <QVariant>

#include <optional>

// Escaping, measuring, query joining and the emoji conversion the chat uses.
namespace NSString_Extension {

// The text percent-escaped as UTF-8, escaping also every one of "!*'();:@&=+$,/?%#[]".
[[nodiscard]] QString encodeToPercentEscapeString(const QString& text);
// Every "+" becomes a space, then the escapes are decoded as UTF-8; empty when an escape does not decode.
[[nodiscard]] std::optional<QString> decodeFromPercentEscapeString(const QString& text);

// The bounding size of the text drawn in the font within the width (unbounded height), line by line.
[[nodiscard]] QSizeF sizeWithFont(const QString& text, const QFont& font, double width);

// With a non-empty query: the text, "&" when it holds a "?" or else "?", then the query, read as a URL.
// With an empty query: the text read as a URL. Empty when the result is not a URL.
[[nodiscard]] std::optional<fnd::URL> URLByAppendingQueryString(const QString& text, const QString& query);

// The decimal text of an id: a whole non-negative number below 9e15, or a text of 1 to 18 digits; nothing
// otherwise. Ids from links, pushes and the service pass here before they reach a request path or the store.
[[nodiscard]] std::optional<QString> decimalID(const QJsonValue& id);

// Every system emoji of the chat's list replaced by its text code ("👍" becomes "[(D)]").
[[nodiscard]] QString convertToCommonEmoticons(const QString& text);
// Every text code replaced by its emoji; anything that is not a text, or an empty text, gives "".
[[nodiscard]] QString convertToSystemEmoticons(const QVariant& object);

}  // namespace NSString_Extension

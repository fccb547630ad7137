#pragma once

#include "Classes/layout/KRTextNode.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <vector>

using KRTextNodeList = std::vector<KRTextNode>;

// Cuts texts with inline markup (emoticons, mentions, pictures, coloured runs, links) into nodes. Stateless.
class KRTextParser final {
 public:
  KRTextParser() = delete;

  // The token grammar, matched case-insensitively.
  [[nodiscard]] static const QString& tokenPattern();

  // Nodes in text order; nothing for a null text, an empty list for an empty one.
  [[nodiscard]] static std::optional<KRTextNodeList> parseString(const QString& text);
  // The same into a list the caller keeps (cleared first), so a layout reuses its storage; false for a null text.
  static bool parseString(const QString& text, KRTextNodeList& out);
  // Whether the ASCII `literal` stands at `at`, ignoring case as QString::compare does.
  [[nodiscard]] static bool hasLiteralAt(QStringView text, qsizetype at, QStringView literal);
  // The kind of the token at `range`, from its first two characters (case matters here, unlike the match).
  [[nodiscard]] static int getType(const QString& text, const fnd::Range& range);
  static void addList(KRTextNodeList& list, const fnd::Range& range, int type);
  // Plain pieces and one line-break node per carriage return or line feed.
  static void processNormalText(const QString& text, const fnd::Range& range, KRTextNodeList& list);

  [[nodiscard]] static std::optional<QString> encodeAtString(const std::optional<QString>& text);
  [[nodiscard]] static std::optional<QString> decodeAtString(const std::optional<QString>& text);
  [[nodiscard]] static QString parseToReadableString(const QString& text);
  [[nodiscard]] static QStringList splitTextIntoSmallBlocks(const QString& text);
};

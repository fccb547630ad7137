/*
 * Reads places in a JsonTree's flat node list, either finding a member or building the Qt value of
 * a whole subtree. The search steps from key to key and jumps over nested containers by their end
 * index. Building recurses through forEachElement and forEachMember, and picks the decoding of a
 * number or text by the flags that the scanner set. Values that Qt read during the scan are
 * fetched from the tree. Nothing is validated again here, so the decoding depends on what the
 * scanner accepted.
 */
#include "Platform/Foundation/JsonNode.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <cstring>

namespace fnd {
namespace {

// Setting bit 0x20 folds upper case onto lower: 'A' (0x41) becomes 'a' (0x61) and gives 10. Other
// characters are not detected, so the four digits must have been checked before.
int hexValue(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  return (c | 0x20) - 'a' + 10;
}

// A text whose escapes the tree has checked: the short forms and \uXXXX of plain characters or whole pairs.
QString unescaped(const char* text, std::uint32_t size) {
  QString out;
  out.reserve(qsizetype(size));
  // `run` is the first byte not yet copied. Plain stretches are converted whole, and cutting them
  // at a backslash cannot split a UTF-8 sequence, whose bytes are all above 0x7f.
  std::uint32_t run = 0;
  for (std::uint32_t i = 0; i < size;) {
    if (text[i] != '\\') {
      ++i;
      continue;
    }
    out.append(QString::fromUtf8(text + run, qsizetype(i - run)));
    const char e = text[i + 1];
    i += 2;
    switch (e) {
      case 'b':
        out.append(QChar(u'\b'));
        break;
      case 'f':
        out.append(QChar(u'\f'));
        break;
      case 'n':
        out.append(QChar(u'\n'));
        break;
      case 'r':
        out.append(QChar(u'\r'));
        break;
      case 't':
        out.append(QChar(u'\t'));
        break;
      case 'u': {
        char16_t u = 0;
        for (int k = 0; k < 4; ++k) {
          u = char16_t(u * 16 + hexValue(text[i + std::uint32_t(k)]));
        }
        out.append(QChar(u));
        i += 4;
        break;
      }
      default:  // '"', '\\', '/'
        out.append(QLatin1Char(e));
        break;
    }
    run = i;
  }
  out.append(QString::fromUtf8(text + run, qsizetype(size - run)));
  return out;
}

}  // namespace

JsonNode JsonNode::member(QLatin1StringView key) const {
  if (!isObject()) {
    return {};
  }
  // For a container `size` is the index after its last node, not a byte count. A key sits at i and
  // its value at i + 1, so next(i + 1) lands on the following key.
  const std::uint32_t end = tree_->node(index_).size;
  const auto length = std::uint32_t(key.size());
  for (std::uint32_t i = index_ + 1; i < end; i = next(i + 1)) {
    const JsonTree::Node& k = tree_->node(i);
    // The lengths are compared first, so memcmp stays within the key's bytes.
    if (k.size == length && std::memcmp(tree_->text() + k.start, key.data(), length) == 0) {
      return {tree_, i + 1};
    }
  }
  return {};
}

QJsonValue JsonNode::toValue() const {
  if (tree_ == nullptr) {
    return QJsonValue(QJsonValue::Undefined);
  }
  const JsonTree::Node& n = tree_->node(index_);
  const char* text = tree_->text() + n.start;
  switch (n.type) {
    case Type::Null:
      return QJsonValue(QJsonValue::Null);
    case Type::False:
      return QJsonValue(false);
    case Type::True:
      return QJsonValue(true);
    case Type::Number: {
      if ((n.flags & JsonTree::kShortInteger) == 0) {
        return tree_->qtValue(n.extra);
      }
      const bool negative = text[0] == '-';
      qint64 v = 0;
      for (std::uint32_t i = negative ? 1 : 0; i < n.size; ++i) {
        // At most 18 digits keep the sum below 10^18, which fits qint64. "-42" starts at index 1,
        // goes 4, 42, and is negated at the end.
        v = v * 10 + (text[i] - '0');
      }
      return QJsonValue(negative ? -v : v);
    }
    case Type::String:
      if ((n.flags & JsonTree::kFromQt) != 0) {
        return tree_->qtValue(n.extra);
      }
      if ((n.flags & JsonTree::kEscaped) != 0) {
        return unescaped(text, n.size);
      }
      if ((n.flags & JsonTree::kNonAscii) != 0) {
        return QJsonValue(QString::fromUtf8(text, n.size));
      }
      // Without flags the text is pure ASCII, which reads the same as Latin-1, so no UTF-8
      // decoding is needed.
      return QJsonValue(QLatin1StringView(text, n.size));
    case Type::Array: {
      QJsonArray array;
      forEachElement([&array](const JsonNode& e) { array.append(e.toValue()); });
      return array;
    }
    case Type::Object: {
      QJsonObject object;
      forEachMember(
          [&object](QByteArrayView key, const JsonNode& v) { object.insert(QString::fromUtf8(key), v.toValue()); });
      return object;
    }
  }
  return QJsonValue(QJsonValue::Undefined);
}

}  // namespace fnd

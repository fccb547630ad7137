#include "Platform/Foundation/JsonNode.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <cstring>

namespace fnd {

JsonNode JsonNode::member(QLatin1StringView key) const {
  if (!isObject()) {
    return {};
  }
  const std::uint32_t end = tree_->node(index_).size;
  const auto length = std::uint32_t(key.size());
  for (std::uint32_t i = index_ + 1; i < end; i = next(i + 1)) {
    const JsonTree::Node& k = tree_->node(i);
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
        v = v * 10 + (text[i] - '0');
      }
      return QJsonValue(negative ? -v : v);
    }
    case Type::String:
      if ((n.flags & JsonTree::kFromQt) != 0) {
        return tree_->qtValue(n.extra);
      }
      if ((n.flags & JsonTree::kNonAscii) != 0) {
        return QJsonValue(QString::fromUtf8(text, n.size));
      }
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

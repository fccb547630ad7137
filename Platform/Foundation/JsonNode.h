#pragma once

#include "Platform/Foundation/JsonTree.h"

#include <QByteArrayView>
#include <QJsonValue>
#include <QLatin1StringView>

#include <cstdint>

namespace fnd {

// One value of a JsonTree, or nothing (an absent member). Reads like the QJsonValue that Qt gives for the same
// place: `member` is `toObject().value(key)`, `toValue()` is the value itself. Valid while its tree lives.
class JsonNode final {
 public:
  using Type = JsonTree::Type;

  JsonNode() = default;
  JsonNode(const JsonTree* tree, std::uint32_t index) : tree_(tree), index_(index) {}

  [[nodiscard]] bool isUndefined() const { return tree_ == nullptr; }
  [[nodiscard]] bool isNull() const { return is(Type::Null); }
  [[nodiscard]] bool isBool() const { return is(Type::False) || is(Type::True); }
  [[nodiscard]] bool isDouble() const { return is(Type::Number); }
  [[nodiscard]] bool isString() const { return is(Type::String); }
  [[nodiscard]] bool isArray() const { return is(Type::Array); }
  [[nodiscard]] bool isObject() const { return is(Type::Object); }

  // Elements of an array, members of an object; 0 otherwise.
  [[nodiscard]] std::uint32_t count() const { return isArray() || isObject() ? tree_->node(index_).extra : 0; }

  // The member of that key; nothing when this is not an object or has no such member. `key` is ASCII.
  [[nodiscard]] JsonNode member(QLatin1StringView key) const;

  // The value as Qt's reader gives it: integers as integers, texts, nested arrays and objects built in full.
  [[nodiscard]] QJsonValue toValue() const;

  // Calls f(JsonNode) for each element of an array, in order; nothing for other values.
  template <typename F>
  void forEachElement(F&& f) const {
    if (!isArray()) {
      return;
    }
    const std::uint32_t end = tree_->node(index_).size;
    for (std::uint32_t i = index_ + 1; i < end; i = next(i)) {
      f(JsonNode(tree_, i));
    }
  }

  // Calls f(key bytes, value) for each member of an object, in text order; keys are UTF-8 without escapes.
  template <typename F>
  void forEachMember(F&& f) const {
    if (!isObject()) {
      return;
    }
    const std::uint32_t end = tree_->node(index_).size;
    for (std::uint32_t i = index_ + 1; i < end; i = next(i + 1)) {
      const JsonTree::Node& key = tree_->node(i);
      f(QByteArrayView(tree_->text() + key.start, key.size), JsonNode(tree_, i + 1));
    }
  }

 private:
  [[nodiscard]] bool is(Type t) const { return tree_ != nullptr && tree_->node(index_).type == t; }
  // The index after the value at `i` and everything inside it.
  [[nodiscard]] std::uint32_t next(std::uint32_t i) const {
    const JsonTree::Node& n = tree_->node(i);
    return n.type == Type::Array || n.type == Type::Object ? n.size : i + 1;
  }

  const JsonTree* tree_ = nullptr;
  std::uint32_t index_ = 0;
};

}  // namespace fnd

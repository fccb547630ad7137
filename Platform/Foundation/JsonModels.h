#pragma once

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/JsonNode.h"
#include "Platform/Foundation/JsonTree.h"
#include "Platform/Foundation/ModelClass.h"

#include <QByteArrayView>

#include <memory>
#include <optional>
#include <vector>

namespace fnd {

// Models straight from JSON text. Plain service JSON is read once into a JsonTree and each model takes its
// fields from the nodes; any other text goes through Qt's reader and the models' value constructors. Both roads
// give the same models and accept the same texts, with the same errors as Json::parseArray.
class JsonModels final {
 public:
  // One model of class T per element of the text's top-level array, each built as T(element) builds it.
  template <typename T>
  [[nodiscard]] static std::optional<std::vector<std::shared_ptr<T>>> arrayOf(QByteArrayView utf8,
                                                                              Error* error = nullptr) {
    std::vector<std::shared_ptr<T>> models;
    if (const auto tree = JsonTree::parse(utf8); tree && tree->root().isArray()) {
      const JsonNode root = tree->root();
      models.reserve(root.count());
      root.forEachElement([&models](const JsonNode& e) { models.push_back(detail::fromNode<T>(e)); });
      return models;
    }
    const auto array = Json::parseArray(utf8, error);
    if (!array) {
      return std::nullopt;
    }
    models.reserve(std::size_t(array->size()));
    for (qsizetype i = 0; i < array->size(); ++i) {
      models.push_back(detail::fromJson<T>(array->at(i)));
    }
    return models;
  }
};

}  // namespace fnd

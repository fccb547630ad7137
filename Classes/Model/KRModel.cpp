#include "Classes/Model/KRModel.h"

#include "Classes/shell/helpers/NSDictionary+JSON.h"

#include <QJsonArray>

#include <cstdio>

FND_DEFINE_MODEL(KRModel, fnd::ModelObject, FND_NO_FIELDS)

namespace {

// Back-references can make a loop; nothing real nests this deep.
constexpr int kMaxReflectionDepth = 32;

QJsonObject reflect(const fnd::ModelObject& object, bool brief, bool* representable, int depth);

std::optional<QJsonValue> reflectValue(const fnd::FieldInfo& f, const fnd::ModelObject& object, bool brief,
                                       bool* representable, int depth) {
  const fnd::FieldValue v = f.get(object);
  if (const auto* j = std::get_if<QJsonValue>(&v)) {
    if (j->isString() || j->isDouble() || j->isBool() || j->isArray()) {
      return *j;
    }
    return brief ? std::nullopt : std::optional<QJsonValue>(QString());
  }
  if (const auto* p = std::get_if<fnd::ObjectPtr>(&v)) {
    if (!*p || depth >= kMaxReflectionDepth) {
      return brief ? std::nullopt : std::optional<QJsonValue>(QString());
    }
    return reflect(**p, brief, representable, depth + 1);
  }
  // A list of models stays a list of models, which JSON cannot represent.
  if (representable != nullptr) {
    *representable = false;
  }
  QJsonArray array;
  for (const fnd::ObjectPtr& p : std::get<fnd::ObjectList>(v)) {
    if (p && depth < kMaxReflectionDepth) {
      array.append(reflect(*p, brief, representable, depth + 1));
    }
  }
  return array;
}

QJsonObject reflect(const fnd::ModelObject& object, bool brief, bool* representable, int depth) {
  QJsonObject out;
  for (const fnd::FieldInfo& f : object.classInfo().fields()) {
    if (auto value = reflectValue(f, object, brief, representable, depth)) {
      out.insert(f.name, *value);
    }
  }
  return out;
}

}  // namespace

QJsonObject KRModel::getDictionary(bool* representable) const {
  if (representable != nullptr) {
    *representable = true;
  }
  return reflect(*this, false, representable, 0);
}

QJsonObject KRModel::getBriefDictionary() const { return reflect(*this, true, nullptr, 0); }

std::optional<QString> KRModel::description() const {
  bool representable = true;
  const QJsonObject dictionary = getDictionary(&representable);
  if (!representable) {
    return std::nullopt;
  }
  return NSDictionary_JSON::toJSONString(dictionary);
}

void KRModel::printModel() const {
  const auto text = description();
  std::fprintf(stderr, "%s\n", text ? qUtf8Printable(*text) : "(null)");
}

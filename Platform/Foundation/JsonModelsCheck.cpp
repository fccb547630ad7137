#include "Platform/Foundation/JsonModelsCheck.h"

#include "Platform/Foundation/JsonNode.h"
#include "Platform/Foundation/JsonTree.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QVariant>

#include <cmath>

namespace fnd {
namespace {

void describeValue(const QJsonValue& value, QString& out) {
  switch (value.type()) {
    case QJsonValue::Undefined:
      out += QLatin1StringView("nil");
      break;
    case QJsonValue::Null:
      out += QLatin1StringView("null");
      break;
    case QJsonValue::Bool:
      out += value.toBool() ? QLatin1StringView("true") : QLatin1StringView("false");
      break;
    case QJsonValue::Double:
      // The variant tells the stored kind: qlonglong for integers, double otherwise.
      if (value.toVariant().typeId() == QMetaType::Double) {
        const double d = value.toDouble();
        out += QLatin1StringView(std::signbit(d) ? "d-" : "d+") + QString::number(std::fabs(d), 'g', 17);
      } else {
        out += QLatin1StringView("i") + QString::number(value.toInteger());
      }
      break;
    case QJsonValue::String: {
      out += QLatin1Char('"');
      for (const QChar c : value.toString()) {
        out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
      }
      out += QLatin1Char('"');
      break;
    }
    case QJsonValue::Array: {
      out += QLatin1Char('[');
      const QJsonArray array = value.toArray();
      for (qsizetype i = 0; i < array.size(); ++i) {
        describeValue(array.at(i), out);
        out += QLatin1Char(',');
      }
      out += QLatin1Char(']');
      break;
    }
    case QJsonValue::Object: {
      out += QLatin1Char('{');
      const QJsonObject object = value.toObject();
      for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        describeValue(QJsonValue(it.key()), out);
        out += QLatin1Char(':');
        describeValue(it.value(), out);
        out += QLatin1Char(',');
      }
      out += QLatin1Char('}');
      break;
    }
  }
}

void describeObject(const ModelObject* object, QString& out, int depth) {
  if (object == nullptr) {
    out += QLatin1StringView("nil");
    return;
  }
  if (depth > 32) {
    out += QLatin1StringView("...");
    return;
  }
  out += object->className() + QLatin1Char('{');
  std::vector<const ClassInfo*> chain;
  for (const ClassInfo* c = &object->classInfo(); c != nullptr; c = c->superclass()) {
    chain.insert(chain.begin(), c);
  }
  for (const ClassInfo* c : chain) {
    for (const FieldInfo& f : c->fields()) {
      if (f.kind == FieldKind::WeakObject) {
        continue;
      }
      out += QString(f.name) + QLatin1Char('=');
      const FieldValue v = f.get(*object);
      if (const auto* j = std::get_if<QJsonValue>(&v)) {
        describeValue(*j, out);
      } else if (const auto* p = std::get_if<ObjectPtr>(&v)) {
        describeObject(p->get(), out, depth + 1);
      } else {
        out += QLatin1Char('[');
        for (const ObjectPtr& e : std::get<ObjectList>(v)) {
          describeObject(e.get(), out, depth + 1);
          out += QLatin1Char(',');
        }
        out += QLatin1Char(']');
      }
      out += QLatin1Char(';');
    }
  }
  out += QLatin1Char('}');
}

}  // namespace

QString JsonModelsCheck::describe(const QJsonValue& value) {
  QString out;
  describeValue(value, out);
  return out;
}

QString JsonModelsCheck::describe(const ModelObject& object) {
  QString out;
  describeObject(&object, out, 0);
  return out;
}

bool JsonModelsCheck::fuzzOne(const std::uint8_t* data, std::size_t size) {
  const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  const auto tree = JsonTree::parse(bytes);
  if (!tree) {
    return true;
  }
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromRawData(bytes.data(), bytes.size()), &error);
  if (error.error != QJsonParseError::NoError) {
    return false;
  }
  const QJsonValue qt = document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
  return describe(tree->root().toValue()) == describe(qt);
}

}  // namespace fnd

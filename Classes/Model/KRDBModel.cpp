/*
 * Turns a row object into column names, values and SQL text by walking the field list of its
 * concrete class. Values that are set flow from `attributes()` through `columnsOf` into the
 * `KRDBStatements` builders.
 */
#include "Classes/Model/KRDBModel.h"

#include "Classes/Model/KRDBStatements.h"
#include "Classes/shell/helpers/KRLogger.h"

FND_DEFINE_MODEL(KRDBModel, KRModel, FND_NO_FIELDS)

KRDBModel::KRDBModel(const QJsonValue&) {}

QJsonValue KRDBModel::rowId() const {
  if (const fnd::FieldInfo* f = classInfo().ownField(u"id")) {
    // `std::get` throws for another type, so a row class must declare its `id` as a `QJsonValue`.
    return std::get<QJsonValue>(f->get(*this));
  }
  return QJsonValue(QJsonValue::Undefined);
}

void KRDBModel::setRowId(const QJsonValue& value) { setValueForKey(value, u"id"); }

QStringList KRDBModel::attributesName() const {
  QStringList names;
  for (const fnd::FieldInfo& f : classInfo().fields()) {
    names.append(QString(f.name));
  }
  return names;
}

KRDBModel::Attributes KRDBModel::attributes() const {
  Attributes out;
  for (const fnd::FieldInfo& f : classInfo().fields()) {
    const fnd::FieldValue v = f.get(*this);
    // A field of any type other than `QJsonValue` is skipped silently and never reaches a
    // statement.
    if (const auto* j = std::get_if<QJsonValue>(&v); j != nullptr && !j->isUndefined()) {
      out.emplace_back(QString(f.name), *j);
    }
  }
  return out;
}

QString KRDBModel::tableName() const { return KRDBStatements::tableOf(classInfo()); }

namespace {

QStringList columnsOf(const KRDBModel::Attributes& attributes) {
  QStringList columns;
  columns.reserve(static_cast<qsizetype>(attributes.size()));
  for (const auto& [name, value] : attributes) {
    columns.append(name);
  }
  return columns;
}

}  // namespace

QString KRDBModel::getInsertSql() const { return KRDBStatements::insert(tableName(), columnsOf(attributes())); }

// Names only the columns that are set, so the others keep their stored values.
QString KRDBModel::getUpdateSql() const { return KRDBStatements::updateById(tableName(), columnsOf(attributes())); }

void KRDBModel::setValueForUndefinedKey(const fnd::FieldValue&, QStringView key) {
  KRLOG(4, "DB", QStringLiteral("%1 not found"), key.toString());
}

#include "Classes/Model/KRDBModel.h"

#include "Classes/shell/KRLogger.h"

FND_DEFINE_MODEL(KRDBModel, KRModel, FND_NO_FIELDS)

KRDBModel::KRDBModel(const QJsonValue&) {}

QJsonValue KRDBModel::rowId() const {
  if (const fnd::FieldInfo* f = classInfo().ownField(u"id")) {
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
    if (const auto* j = std::get_if<QJsonValue>(&v); j != nullptr && !j->isUndefined()) {
      out.emplace_back(QString(f.name), *j);
    }
  }
  return out;
}

QString KRDBModel::tableName() const { return className().mid(2).toLower(); }

QString KRDBModel::getInsertSql() const {
  QStringList columns;
  QStringList parameters;
  for (const auto& [name, value] : attributes()) {
    columns.append(name);
    parameters.append(QLatin1Char(':') + name);
  }
  return QStringLiteral("insert into %1 (%2) values(%3)")
      .arg(tableName(), columns.join(QStringLiteral(", ")), parameters.join(QStringLiteral(", ")));
}

QString KRDBModel::getUpdateSql() const {
  QStringList sets;
  for (const auto& [name, value] : attributes()) {
    if (name != QLatin1String("id")) {
      sets.append(QStringLiteral("%1=:%1").arg(name));
    }
  }
  return QStringLiteral("update %1 set %2 where id=:id").arg(tableName(), sets.join(QStringLiteral(", ")));
}

void KRDBModel::setValueForUndefinedKey(const fnd::FieldValue&, QStringView key) {
  KRLOG(4, "DB", QStringLiteral("%1 not found"), key.toString());
}

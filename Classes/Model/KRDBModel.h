#pragma once

#include "Classes/Model/KRModel.h"

#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

// Base of the store rows. A row class names its table (its class name without the two-letter prefix, lower-cased)
// and its declared fields are the columns; every row class declares `id` itself, so `id` is a column of every
// table. Properties of base classes are never columns.
class KRDBModel : public KRModel {
  FND_MODEL(KRDBModel, FND_NO_FIELDS)

  using Attributes = std::vector<std::pair<QString, QJsonValue>>;

  KRDBModel() = default;
  // Plain initialisation; the dictionary is ignored here. Rows that read the service's JSON override it.
  explicit KRDBModel(const QJsonValue& dictionary);

  // The row's primary key (the row class's own `id` column); nil when the row has none yet.
  [[nodiscard]] QJsonValue rowId() const;
  void setRowId(const QJsonValue& value);

  [[nodiscard]] QStringList attributesName() const;
  // Column name and value for every column whose value is not nil, in column order; a null read from the
  // store stays in.
  [[nodiscard]] Attributes attributes() const;
  [[nodiscard]] QString tableName() const;
  // Statement texts with named parameters (":column"); only fixed column names appear in them.
  [[nodiscard]] QString getInsertSql() const;
  [[nodiscard]] QString getUpdateSql() const;

  // Logs "<key> not found" (level bit 4, module "DB") instead of failing.
  void setValueForUndefinedKey(const fnd::FieldValue& value, QStringView key) override;
};

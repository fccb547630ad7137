#pragma once

#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// What the store engine needs of a row: its table and its own declared columns, read and written by name or
// position. A column holds a number, a text, JSON null (read from the database) or nothing (undefined, "nil").
class KRStoreRow {
 public:
  virtual ~KRStoreRow() = default;

  // The row's class name, e.g. "KRNote".
  [[nodiscard]] virtual QString className() const = 0;
  // The columns that the row's own class declares, in declaration order, "id" included.
  [[nodiscard]] virtual const QStringList& attributesName() const = 0;
  [[nodiscard]] virtual QJsonValue valueAt(qsizetype index) const = 0;
  virtual void setValueAt(qsizetype index, const QJsonValue& value) = 0;

  // The class name from its third character on, lower-cased: KRNote gives "note".
  [[nodiscard]] QString tableName() const { return tableNameForClass(className()); }
  [[nodiscard]] static QString tableNameForClass(const QString& className) { return className.mid(2).toLower(); }

  // Every declared column whose value is not nil, in declaration order; JSON null stays in.
  [[nodiscard]] QList<QPair<QString, QJsonValue>> attributes() const;
  // Undefined for a key the class does not declare.
  [[nodiscard]] QJsonValue valueForKey(const QString& key) const;
  // A key the class does not declare is logged ("<key> not found"), never raised.
  void setValue(const QJsonValue& value, const QString& key);

  // "insert into <table> (<keys>) values(:<key>, ...)" over attributes().
  [[nodiscard]] QString getInsertSql() const;
  // "update <table> set <key>=:<key>, ... where id=:id" over attributes() other than id.
  [[nodiscard]] QString getUpdateSql() const;

  // Every row class declares id as its first column.
  [[nodiscard]] QJsonValue id() const { return valueAt(0); }
  void setId(const QJsonValue& v) { setValueAt(0, v); }
};

#pragma once

#include "Classes/DB/KRStoreRow.h"

#include <array>
#include <cstddef>

// Storage for a row class with N declared columns. Derived classes name their columns in columnNames().
template <typename Derived, std::size_t N>
class KRStoreRowColumns : public KRStoreRow {
 public:
  static constexpr std::size_t kColumnCount = N;

  [[nodiscard]] QString className() const override { return QString::fromLatin1(Derived::kClassName); }
  [[nodiscard]] const QStringList& attributesName() const override { return Derived::columnNames(); }
  [[nodiscard]] QJsonValue valueAt(qsizetype index) const override {
    return index >= 0 && static_cast<std::size_t>(index) < N ? values_[static_cast<std::size_t>(index)]
                                                             : QJsonValue(QJsonValue::Undefined);
  }
  void setValueAt(qsizetype index, const QJsonValue& value) override {
    if (index >= 0 && static_cast<std::size_t>(index) < N) {
      values_[static_cast<std::size_t>(index)] = value;
    }
  }

 protected:
  KRStoreRowColumns() { values_.fill(QJsonValue(QJsonValue::Undefined)); }

 private:
  std::array<QJsonValue, N> values_;
};

// Declares the accessors of column I: name() and setName(value).
#define KR_STORE_COLUMN(I, getter, setter)                       \
  [[nodiscard]] QJsonValue getter() const { return valueAt(I); } \
  void setter(const QJsonValue& v) { setValueAt(I, v); }

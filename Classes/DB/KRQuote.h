#pragma once

#include "Classes/DB/KRStoreRowColumns.h"

#include <QJsonObject>

#include <memory>

// The daily quote of one day (date is the day number).
class KRQuote final : public KRStoreRowColumns<KRQuote, 3> {
 public:
  static constexpr const char* kClassName = "KRQuote";
  [[nodiscard]] static const QStringList& columnNames();

  KRQuote() = default;
  // One daily quote as the service sends it; the id stays unset so the store gives it a new one.
  explicit KRQuote(const QJsonObject& dictionary);

  // Today's fixed cards; never stored.
  [[nodiscard]] static std::shared_ptr<KRQuote> appTutorial();
  [[nodiscard]] static std::shared_ptr<KRQuote> myBirthday();
  [[nodiscard]] static std::shared_ptr<KRQuote> otherBirthday();

  KR_STORE_COLUMN(1, date, setDate)
  KR_STORE_COLUMN(2, content, setContent)
};

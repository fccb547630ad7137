#pragma once

#include "Classes/DB/KRStoreRowColumns.h"

#include <QJsonObject>

// A plug-in of the discover page.
class KRPlugin final : public KRStoreRowColumns<KRPlugin, 6> {
 public:
  static constexpr const char* kClassName = "KRPlugin";
  [[nodiscard]] static const QStringList& columnNames();

  KRPlugin() = default;
  explicit KRPlugin(const QJsonObject& dictionary);

  KR_STORE_COLUMN(1, is_new, setIs_new)
  KR_STORE_COLUMN(2, title, setTitle)
  KR_STORE_COLUMN(3, icon, setIcon)
  KR_STORE_COLUMN(4, url, setUrl)
  KR_STORE_COLUMN(5, extension, setExtension)
};

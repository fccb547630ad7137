#pragma once

#include "Classes/Model/KRRestfulModel.h"

#include <memory>

class KRPlugin;

#define KRRestPlugin_FIELDS(F)                  \
  F(JSON, QJsonValue, id, setId, "id")          \
  F(JSON, QJsonValue, is_new, setIs_new, "")    \
  F(JSON, QJsonValue, title, setTitle, "title") \
  F(JSON, QJsonValue, icon, setIcon, "icon")    \
  F(JSON, QJsonValue, url, setUrl, "url")       \
  F(JSON, QJsonValue, extension, setExtension, "")

// One plug-in entry of the discover page.
class KRRestPlugin final : public KRRestfulModel {
  FND_MODEL(KRRestPlugin, KRRestPlugin_FIELDS)

  KRRestPlugin() = default;
  // New (1) whenever the key "new" is present, whatever its value; else 0.
  explicit KRRestPlugin(const QJsonValue& dictionary);
  explicit KRRestPlugin(const KRPlugin& row);

  [[nodiscard]] std::shared_ptr<KRPlugin> toDBModel() const;
};

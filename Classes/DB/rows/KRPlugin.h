#pragma once

#include "Classes/Model/KRDBModel.h"

#define KRPlugin_FIELDS(F)                         \
  F(JSON, QJsonValue, id, setId, "id")             \
  F(JSON, QJsonValue, is_new, setIs_new, "is_new") \
  F(JSON, QJsonValue, title, setTitle, "title")    \
  F(JSON, QJsonValue, icon, setIcon, "icon")       \
  F(JSON, QJsonValue, url, setUrl, "url")          \
  F(JSON, QJsonValue, extension, setExtension, "extension")

// A row of the "plugin" table: raw column values, numbers and texts as the store gives them.
class KRPlugin final : public KRDBModel {
  FND_MODEL(KRPlugin, KRPlugin_FIELDS)

  KRPlugin() = default;
  explicit KRPlugin(const QJsonValue& dictionary);
};

#pragma once

#include "Classes/shell/helpers/KRAppConfiguration.h"

#include <QJsonObject>
#include <QString>

#include <vector>

// Overrides configuration members for one scope and puts the sections back as they were, keeping what the
// test program set before (the stand-in's hosts), which a reload would forget. The keys it sets must exist
// in the bundle's file, so restoring the section's members restores all of it.
class ConfigurationScope final {
 public:
  ConfigurationScope() = default;
  ConfigurationScope(const ConfigurationScope&) = delete;
  ConfigurationScope& operator=(const ConfigurationScope&) = delete;
  ~ConfigurationScope() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
      KRAppConfiguration::overrideSection(it->first, it->second);
  }

  void set(const QString& section, const QJsonObject& members) {
    saved_.emplace_back(section, KRAppConfiguration::all().value(section).toObject());
    KRAppConfiguration::overrideSection(section, members);
  }

 private:
  std::vector<std::pair<QString, QJsonObject>> saved_;
};

#pragma once

#include "Platform/Foundation/DateFormatter.h"

#include <QString>

#include <memory>

// Formatter factories: every call makes a new formatter (current locale and time zone), nothing is cached.
namespace NSDateFormatter_Category {

[[nodiscard]] std::shared_ptr<fnd::DateFormatter> dateFormatter();
[[nodiscard]] std::shared_ptr<fnd::DateFormatter> dateFormatterWithFormat(const QString& format);
// "yyyy-MM-dd HH:mm:ss".
[[nodiscard]] std::shared_ptr<fnd::DateFormatter> defaultDateFormatter();

}  // namespace NSDateFormatter_Category

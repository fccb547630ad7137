#include "Classes/shell/helpers/NSDateFormatter+Category.h"

namespace NSDateFormatter_Category {

std::shared_ptr<fnd::DateFormatter> dateFormatter() { return std::make_shared<fnd::DateFormatter>(); }

std::shared_ptr<fnd::DateFormatter> dateFormatterWithFormat(const QString& format) {
  return std::make_shared<fnd::DateFormatter>(format);
}

std::shared_ptr<fnd::DateFormatter> defaultDateFormatter() {
  return dateFormatterWithFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

}  // namespace NSDateFormatter_Category

/*
 * Offers to mend a mistyped address through an alert. offerFix gets the rating, builds the
 * matching alert, works out the mended text with fixedEmail and passes it on when the alert
 * closes. The configured domain goes into both the alert's message and the address.
 */
#include "Classes/account/KREmailFixup.h"

#include "Classes/shell/helpers/KRAppConfiguration.h"
#include "Classes/shell/helpers/UIView+Extension.h"
#include "Classes/shell/services/Tools.h"

namespace {

const QString kSection = QStringLiteral("email");

}  // namespace

QString KREmailFixup::qqDomain() { return KRAppConfiguration::string(kSection, QStringLiteral("qq_domain")); }

QString KREmailFixup::fixedEmail(const QString& text, int type) {
  switch (type) {
    case 1: {
      QString fixed = text;
      return fixed.remove(QStringLiteral("www."));
    }
    case 2:
      return text.left(text.indexOf(QLatin1Char('@'))) + QLatin1Char('@') + qqDomain();
    case 3:
      return text + QLatin1Char('@') + qqDomain();
    default:
      return text;
  }
}

bool KREmailFixup::offerFix(const QString& text, std::function<void(const QString& fixed)> apply) {
  const int type = Tools::checkEmailType(text);
  if (type < 1 || type > 3) {
    return false;
  }
  // The configured message needs a %1 marker, which arg() replaces with the domain.
  const auto message = [](const char* key) {
    return KRAppConfiguration::string(kSection, QLatin1String(key)).arg(qqDomain());
  };
  std::shared_ptr<ui::AlertView> alert;
  const QString title = QStringLiteral("邮箱格式错误");
  if (type == 1) {
    alert = std::make_shared<ui::AlertView>(title, QStringLiteral("正确的邮箱中不会包含\"www.\"，系统将自动帮您修改"),
                                            QStringLiteral("确认修改"));
  } else if (type == 3) {
    alert = std::make_shared<ui::AlertView>(title, message("qq_number_message"), QStringLiteral("确认修改"));
  } else {
    alert = std::make_shared<ui::AlertView>(title, message("qq_misspelt_message"), QStringLiteral("我错了"),
                                            QStringList{QStringLiteral("我要更正")});
  }
  // Worked out before the alert shows and captured by value, so later typing in the form does not
  // change what `apply` receives. An empty `apply` is allowed: the alert still shows.
  const QString fixed = fixedEmail(text, type);
  UIView_Extension::showWithCompletionHandler(alert, [fixed, apply = std::move(apply)](int) {
    if (apply) {
      apply(fixed);
    }
  });
  return true;
}

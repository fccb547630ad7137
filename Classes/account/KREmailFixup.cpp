#include "Classes/account/KREmailFixup.h"

#include "Classes/shell/KRAppConfiguration.h"
#include "Classes/shell/Tools.h"
#include "Classes/shell/UIView+Extension.h"

QString KREmailFixup::qqDomain() {
  const QString configured = KRAppConfiguration::string(QStringLiteral("email"), QStringLiteral("qq_domain"));
  return configured.isEmpty() ? QStringLiteral("qq.com") : configured;
}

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
  const auto message = [](const char* key, const char* fallback) {
    const QString configured = KRAppConfiguration::string(QStringLiteral("email"), QLatin1String(key));
    return (configured.isEmpty() ? QString::fromUtf8(fallback) : configured).arg(qqDomain());
  };
  std::shared_ptr<ui::AlertView> alert;
  const QString title = QStringLiteral("邮箱格式错误");
  if (type == 1) {
    alert = std::make_shared<ui::AlertView>(title, QStringLiteral("正确的邮箱中不会包含\"www.\"，系统将自动帮您修改"),
                                            QStringLiteral("确认修改"));
  } else if (type == 3) {
    alert = std::make_shared<ui::AlertView>(
        title, message("qq_number_message", "QQ邮箱需要以@%1作为后缀，系统将自动帮您添加"), QStringLiteral("确认修改"));
  } else {
    alert =
        std::make_shared<ui::AlertView>(title, message("qq_misspelt_message", "邮箱后缀拼写有误，QQ邮箱应以@%1结尾"),
                                        QStringLiteral("我错了"), QStringList{QStringLiteral("我要更正")});
  }
  const QString fixed = fixedEmail(text, type);
  UIView_Extension::showWithCompletionHandler(alert, [fixed, apply = std::move(apply)](int) {
    if (apply) {
      apply(fixed);
    }
  });
  return true;
}

#pragma once

#include <QString>
#include <QVariantMap>

namespace fnd {

// Keys of an error's user info, with the phone platform's meaning.
inline const QString kLocalizedDescriptionKey = QStringLiteral("NSLocalizedDescription");
inline const QString kStringEncodingErrorKey = QStringLiteral("NSStringEncodingErrorKey");
inline const QString kURLErrorFailingURLErrorKey = QStringLiteral("NSErrorFailingURLKey");
inline const QString kURLErrorDomain = QStringLiteral("NSURLErrorDomain");

// An error value: a domain, a code and user info. Passed by value; "no error" is an empty optional.
struct Error final {
  QString domain;
  long long code = 0;
  QVariantMap userInfo;

  [[nodiscard]] QString localizedDescription() const {
    return userInfo.value(kLocalizedDescriptionKey).toString();
  }
};

}  // namespace fnd

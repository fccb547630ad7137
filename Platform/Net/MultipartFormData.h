#pragma once

#include "Platform/Foundation/Error.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace net {

// The body of a multipart/form-data request, built part by part.
class MultipartFormData final {
 public:
  MultipartFormData();

  void appendPartWithFormData(const QByteArray& data, const QString& name);
  void appendPartWithFileData(const QByteArray& data, const QString& name, const QString& fileName,
                              const QString& mimeType);
  // Reads the file now; answers the error when it cannot be read.
  std::optional<fnd::Error> appendPartWithFileURL(const QString& filePath, const QString& name, const QString& fileName,
                                                  const QString& mimeType);

  [[nodiscard]] const QByteArray& boundary() const { return boundary_; }
  [[nodiscard]] QString contentType() const;
  [[nodiscard]] QByteArray body() const;

 private:
  struct Part {
    QByteArray headers;
    QByteArray data;
  };
  QByteArray boundary_;
  QList<Part> parts_;
};

}  // namespace net

#include "Platform/Net/MultipartFormData.h"

#include <QFile>
#include <QRandomGenerator>

namespace net {
namespace {

// Quotes in names would end the header value early.
QByteArray quoted(const QString& text) {
  QByteArray bytes = text.toUtf8();
  bytes.replace('"', "%22").replace('\r', "").replace('\n', "");
  return bytes;
}

}  // namespace

MultipartFormData::MultipartFormData() {
  boundary_ = "Boundary+" + QByteArray::number(QRandomGenerator::global()->generate64(), 16).toUpper();
}

void MultipartFormData::appendPartWithFormData(const QByteArray& data, const QString& name) {
  parts_.append({"Content-Disposition: form-data; name=\"" + quoted(name) + "\"\r\n", data});
}

void MultipartFormData::appendPartWithFileData(const QByteArray& data, const QString& name, const QString& fileName,
                                               const QString& mimeType) {
  parts_.append({"Content-Disposition: form-data; name=\"" + quoted(name) + "\"; filename=\"" + quoted(fileName) +
                     "\"\r\nContent-Type: " + quoted(mimeType) + "\r\n",
                 data});
}

std::optional<fnd::Error> MultipartFormData::appendPartWithFileURL(const QString& filePath, const QString& name,
                                                                   const QString& fileName, const QString& mimeType) {
  QFile file(filePath);
  if (!file.open(QIODevice::ReadOnly)) {
    fnd::Error error;
    error.domain = QStringLiteral("NSCocoaErrorDomain");
    error.code = 260;  // the platform's "no such file"
    error.userInfo.insert(fnd::kLocalizedDescriptionKey, file.errorString());
    return error;
  }
  appendPartWithFileData(file.readAll(), name, fileName, mimeType);
  return std::nullopt;
}

QString MultipartFormData::contentType() const {
  return QStringLiteral("multipart/form-data; boundary=") + QString::fromLatin1(boundary_);
}

QByteArray MultipartFormData::body() const {
  QByteArray out;
  for (const auto& part : parts_) {
    out += "--" + boundary_ + "\r\n" + part.headers + "\r\n" + part.data + "\r\n";
  }
  out += "--" + boundary_ + "--\r\n";
  return out;
}

}  // namespace net

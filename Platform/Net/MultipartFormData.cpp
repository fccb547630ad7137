/*
 * Collects form fields and files as finished header blocks with their data, then joins them into
 * one request body. A random boundary is chosen at construction and used by both the content type
 * and the body, so the two must come from the same object. Building the body leaves the parts in
 * place, so more can be appended and the body built again.
 */
#include "Platform/Net/MultipartFormData.h"

#include <QFile>
#include <QRandomGenerator>

namespace net {
namespace {

// Quotes in names would end the header value early.
QByteArray quoted(const QString& text) {
  // Line breaks are dropped because they would start a new header line; `a"b` becomes `a%22b`.
  QByteArray bytes = text.toUtf8();
  bytes.replace('"', "%22").replace('\r', "").replace('\n', "");
  return bytes;
}

}  // namespace

MultipartFormData::MultipartFormData() {
  // The data is not searched for the boundary; 64 random bits make a match improbable.
  boundary_ = "Boundary+" + QByteArray::number(QRandomGenerator::global()->generate64(), 16).toUpper();
}

void MultipartFormData::appendPartWithFormData(const QByteArray& data, const QString& name) {
  // The headers end with their own line break; body() adds the second, which makes the blank line
  // before the data.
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
  // Appended piece by piece into one buffer: a file part can be megabytes, and joined temporaries copy it again.
  qsizetype size = boundary_.size() + 6;
  for (const auto& part : parts_) {
    // The 8 is `--` and three line breaks; the 6 above is the closing line's two `--` and its line
    // break.
    size += boundary_.size() + part.headers.size() + part.data.size() + 8;
  }
  QByteArray out;
  out.reserve(size);
  for (const auto& part : parts_) {
    out.append("--").append(boundary_).append("\r\n").append(part.headers).append("\r\n").append(part.data);
    out.append("\r\n");
  }
  out.append("--").append(boundary_).append("--\r\n");
  return out;
}

}  // namespace net

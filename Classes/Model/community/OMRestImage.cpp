/*
 * Converts community photos between JSON, the archive and the parameters for sending. The resource
 * type decides the shape in both directions: 1 is a single photo with plain keys, 2 a list sent as
 * four parallel arrays. Trees or buds read through photosOf and send through addPictureParams, so
 * a change to one kind must be made in both.
 */
#include "Classes/Model/community/OMRestImage.h"

#include "Classes/shell/helpers/NSArray+JSON.h"

#include <QJsonArray>

FND_DEFINE_MODEL(OMRestImage, OMRestResource, OMRestImage_FIELDS)

OMRestImage::OMRestImage(const QJsonValue& dictionary) : OMRestResource(dictionary) {
  // The base constructor has already read its own fields; this call adds the ones declared here.
  readDeclaredFields(staticClassInfo(), dictionary.toObject());
}

std::shared_ptr<OMRestImage> OMRestImage::initWithDictionary(const QJsonValue& dictionary) {
  if (!dictionary.isObject()) {
    return nullptr;
  }
  return std::make_shared<OMRestImage>(dictionary);
}

// Base fields go first, then this class's own; initWithCoder mirrors both steps, and dropping
// either call would lose that part of the photo.
void OMRestImage::encodeWithCoder(fnd::KeyedArchiver& coder) const {
  OMRestResource::encodeWithCoder(coder);
  encodeDeclaredFields(coder, staticClassInfo());
}

void OMRestImage::initWithCoder(fnd::KeyedUnarchiver& coder) {
  OMRestResource::initWithCoder(coder);
  decodeDeclaredFields(coder, staticClassInfo());
}

std::vector<std::shared_ptr<OMRestImage>> OMRestImage::photosOf(const QJsonValue& resource,
                                                                const QJsonValue& resourceType) {
  std::vector<std::shared_ptr<OMRestImage>> photos;
  if (!resource.isObject()) {
    return photos;
  }
  const qint64 kind = fnd::integerValueOf(resourceType);
  if (kind == 1) {
    photos.push_back(std::make_shared<OMRestImage>(resource));
  } else if (kind == 2) {
    // A missing or non-array "images" reads as an empty array, so the result is an empty list, not
    // a failure.
    for (const QJsonValue& image : resource.toObject().value(QLatin1StringView("images")).toArray()) {
      if (image.isObject()) {
        photos.push_back(std::make_shared<OMRestImage>(image));
      }
    }
  }
  return photos;
}

namespace {

bool isSet(const QJsonValue& v) { return !v.isUndefined() && !v.isNull(); }

// Inserting an undefined value into a QJsonObject removes the key, and a null would be sent as an
// explicit null; the check avoids both.
void putIfSet(QJsonObject& params, QLatin1StringView key, const QJsonValue& v) {
  if (isSet(v)) {
    params.insert(key, v);
  }
}

}  // namespace

bool OMRestImage::addPictureParams(const std::vector<std::shared_ptr<OMRestImage>>& photos,
                                   const QJsonValue& resourceType, QJsonObject& params) {
  const qint64 kind = fnd::integerValueOf(resourceType);
  if (kind == 1) {
    const std::shared_ptr<OMRestImage> first = photos.empty() ? nullptr : photos.front();
    // Checked before anything is inserted, so params is unchanged when the result is false. Only
    // the first photo counts for this kind.
    if (!first || !isSet(first->path())) {
      return false;
    }
    putIfSet(params, QLatin1StringView("image_host"), first->host());
    putIfSet(params, QLatin1StringView("image_path"), first->path());
    putIfSet(params, QLatin1StringView("image_height"), first->height());
    putIfSet(params, QLatin1StringView("image_width"), first->width());
  } else if (kind == 2) {
    QJsonArray hosts;
    QJsonArray paths;
    QJsonArray widths;
    QJsonArray heights;
    for (const auto& photo : photos) {
      // A photo without a path is left out of all four arrays, so that one index means the same
      // photo in each: of three photos whose second has no path, two entries remain in every
      // array.
      if (!photo || !isSet(photo->path())) {
        continue;
      }
      // An unknown size or host becomes null instead of being skipped, which would shift the later
      // entries.
      widths.append(photo->width().isUndefined() ? QJsonValue() : photo->width());
      heights.append(photo->height().isUndefined() ? QJsonValue() : photo->height());
      hosts.append(photo->host().isUndefined() ? QJsonValue() : photo->host());
      paths.append(photo->path());
    }
    // The arrays travel as JSON text, not as nested arrays, and as an empty text if the conversion
    // yields nothing. The four keys are added even when no photo was kept, and the result is still
    // true.
    params.insert(QLatin1StringView("image_hosts"), NSArray_JSON::toJSONString(hosts).value_or(QString()));
    params.insert(QLatin1StringView("image_paths"), NSArray_JSON::toJSONString(paths).value_or(QString()));
    params.insert(QLatin1StringView("image_widths"), NSArray_JSON::toJSONString(widths).value_or(QString()));
    params.insert(QLatin1StringView("image_heights"), NSArray_JSON::toJSONString(heights).value_or(QString()));
  }
  return true;
}

/*
 * Looks up and edits a request's headers, an ordered list with one entry per name whatever its
 * case, and its attached values.
 */
#include "Platform/Net/URLRequest.h"

namespace net {

QString URLRequest::valueForHTTPHeaderField(const QString& field) const {
  for (const auto& [name, value] : headers_) {
    if (name.compare(field, Qt::CaseInsensitive) == 0) {
      return value;
    }
  }
  return {};
}

// A null value removes the field, but an empty one is stored. Replacing keeps the name's first
// spelling and its place.
void URLRequest::setValueForHTTPHeaderField(const QString& value, const QString& field) {
  for (auto it = headers_.begin(); it != headers_.end(); ++it) {
    if (it->first.compare(field, Qt::CaseInsensitive) == 0) {
      if (value.isNull()) {
        headers_.erase(it);
      } else {
        it->second = value;
      }
      return;
    }
  }
  if (!value.isNull()) {
    headers_.append({field, value});
  }
}

void URLRequest::setAttachedValue(const QString& key, const QVariant& value) {
  if (value.isValid()) {
    attached_.insert(key, value);
  } else {
    attached_.remove(key);
  }
}

}  // namespace net

#pragma once

#include <QStringList>

// The fallback quotes: the resource "quotes" of type "plist", an array of texts, read anew on each call.
namespace KRStoreQuotes {

[[nodiscard]] QStringList resourceQuotes();

}  // namespace KRStoreQuotes

#pragma once

#include <QString>

// The store's failures go to the console at level bit 4 ("DB", or "UI" for the initial copy). Kept in one
// place so the whole store switches to the program logger in one edit.
namespace KRStoreLog {

void log(int level, const char* module, const QString& message);

}  // namespace KRStoreLog

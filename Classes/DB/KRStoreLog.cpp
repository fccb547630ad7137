#include "Classes/DB/KRStoreLog.h"

#include <QThread>
#include <QtGlobal>

namespace KRStoreLog {

void log(int level, const char* module, const QString& message) {
  // Start-up runs the logger at level 6, so only bits 2 and 4 print.
  if ((level & 6) == 0) {
    return;
  }
  const QString thread = QThread::currentThread()->objectName();
  qWarning("[L:%d][T:%s]%s|%s", level, qUtf8Printable(thread), module, qUtf8Printable(message));
}

}  // namespace KRStoreLog

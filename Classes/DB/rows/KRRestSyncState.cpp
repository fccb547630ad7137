/*
 * Reads the service's synchronisation state through the declared fields and translates its number
 * into the program's own enum.
 */
#include "Classes/DB/rows/KRRestSyncState.h"

FND_DEFINE_MODEL(KRRestSyncState, KRRestfulModel, KRRestSyncState_FIELDS)

KRRestSyncState::KRRestSyncState(const QJsonValue& dictionary) : KRRestfulModel(dictionary) {
  readDeclaredFields(staticClassInfo(), dictionary.toObject());
}

int KRRestSyncState::sync_type() const {
  // A missing, null or text state ends here, so it cannot be taken for 0, which means a full
  // synchronisation.
  if (!sync_state().isDouble()) {
    return KRSyncTypeNone;
  }
  switch (sync_state().toInteger()) {
    case 2:
      return KRSyncTypeDelta;
    case 0:
      return KRSyncTypeFull;
    default:
      return KRSyncTypeNone;
  }
}

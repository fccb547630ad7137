#pragma once

// What happened, carried by a refresh notification as its operation.
enum KRRefreshOperation : int {
  KRRefreshOperationCreated = 1,      // records were created, or must be fetched again ("models")
  KRRefreshOperationDeleted = 2,      // records were removed ("ids")
  KRRefreshOperationReload = 4,       // reload what is shown (maybe with a push payload)
  KRRefreshOperationPushArrived = 5,  // a push arrived while active
  KRRefreshOperationNotePosted = 6,   // a note was just posted ("data")
};

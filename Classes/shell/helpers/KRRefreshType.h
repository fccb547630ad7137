#pragma once

// The kind of record a refresh notification is about, carried as its type.
enum KRRefreshType : int {
  KRRefreshTypeNote = 1,
  KRRefreshTypeAnniversary = 3,
  KRRefreshTypeDating = 4,
  KRRefreshTypeLoveDate = 5,     // the couple's start date
  KRRefreshTypeNewActivity = 6,  // announced by a push
  KRRefreshTypeMessages = 7,
  KRRefreshTypeFeedCache = 8,
  KRRefreshTypeProfile = 9,
  KRRefreshTypeBadge = 10,
  KRRefreshTypeAnniversaryBadge = 11,
  KRRefreshTypeMemory = 13,
  KRRefreshTypeCommunityBud = 14,
};

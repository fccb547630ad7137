#include "Classes/DB/KRInfo.h"

FND_DEFINE_MODEL(KRInfo, KRDBModel, KRInfo_FIELDS)

#include "Classes/DB/KRMessage.h"

FND_DEFINE_MODEL(KRMessage, KRDBModel, KRMessage_FIELDS)

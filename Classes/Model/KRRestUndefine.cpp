#include "Classes/Model/KRRestUndefine.h"

FND_DEFINE_MODEL(KRRestUndefine, KRRestfulModel, FND_NO_FIELDS)

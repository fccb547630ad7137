#include "Classes/DB/KRQuote.h"

FND_DEFINE_MODEL(KRQuote, KRDBModel, KRQuote_FIELDS)

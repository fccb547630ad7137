#include "Classes/DB/KRFavorite.h"

FND_DEFINE_MODEL(KRFavorite, KRDBModel, KRFavorite_FIELDS)

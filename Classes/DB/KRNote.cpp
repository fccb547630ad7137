#include "Classes/DB/KRNote.h"

FND_DEFINE_MODEL(KRNote, KRDBModel, KRNote_FIELDS)

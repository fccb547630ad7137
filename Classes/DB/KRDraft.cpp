#include "Classes/DB/KRDraft.h"

FND_DEFINE_MODEL(KRDraft, KRDBModel, KRDraft_FIELDS)

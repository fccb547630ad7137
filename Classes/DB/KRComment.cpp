#include "Classes/DB/KRComment.h"

FND_DEFINE_MODEL(KRComment, KRDBModel, KRComment_FIELDS)

#include "Classes/Model/community/OMRestAvatar.h"

FND_DEFINE_MODEL(OMRestAvatar, OMRestImage, FND_NO_FIELDS)

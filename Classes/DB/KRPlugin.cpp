#include "Classes/DB/KRPlugin.h"

FND_DEFINE_MODEL(KRPlugin, KRDBModel, KRPlugin_FIELDS)

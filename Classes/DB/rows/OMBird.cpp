/*
 * Defines the notification row's model support from its header's field list.
 */
#include "Classes/DB/rows/OMBird.h"

FND_DEFINE_MODEL(OMBird, KRDBModel, OMBird_FIELDS)

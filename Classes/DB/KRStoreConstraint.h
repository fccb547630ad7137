#pragma once

#include "Platform/Foundation/SqliteStatement.h"

#include <QString>

// The part of a store statement that follows the table name, with "?" placeholders, and the values that
// fill them. Only fixed columns, orders and limits are ever part of the text.
struct KRStoreConstraint {
  QString text;
  fnd::SqlitePositionalParameters values;
};

#pragma once

#include "app/gui/widgets/row_table_model.h"

#include "app/source/planted.h"

#include <QtWidgets/QWidget>

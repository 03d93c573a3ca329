#pragma once

#include <QPushButton>
#include <QString>

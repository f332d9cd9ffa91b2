#pragma once

#include <QIcon>

// The program's icon: a red record dot on a dark screen. Drawn, so no image files ship.
QIcon ProgramIcon();

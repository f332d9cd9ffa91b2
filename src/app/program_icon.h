#pragma once

#include <QIcon>

// What the tray icon shows besides the program.
enum class TIconState { Idle, Recording, Paused };

// The program's icon: a red record dot on a dark screen; while recording the dot has a white
// ring, while paused two white bars stand in its place. Drawn, so no image files ship.
QIcon ProgramIcon(TIconState state = TIconState::Idle);

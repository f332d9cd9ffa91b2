#pragma once

#include <QStringList>

// The built-in Chinese text table: "key=text" lines in group order, with "//" separator
// lines between the groups. Keys it lacks show their English default. Any thread.
const QStringList& ChineseTextLines();

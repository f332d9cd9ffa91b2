#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

// folder + "/" + yyyyMMdd-hhmmss + hundredths + extension from the local clock, e.g.
// /home/u/Videos/Marowen/20160315-14302507.mp4. While a file of that name exists the clock is
// read again; the name never gets a suffix. The file is not created. Any thread.
QString MakeOutputFileName(const QString& folder, const QString& extension);
// The same with the clock given (tests).
QString MakeOutputFileName(const QString& folder, const QString& extension,
                           const std::function<QDateTime()>& clock);

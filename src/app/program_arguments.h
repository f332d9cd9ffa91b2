#pragma once

#include "app/single_instance.h"

#include <QString>
#include <QStringList>
#include <optional>

// The command line of `marowen`: none starts the program; `--toggle-pause` or `--stop` asks
// the running copy to pause/resume or stop its recording and ends (keys bound to these in
// the desktop's settings control a recording where no program may take global keys).
struct TProgramArguments {
    std::optional<TInstanceRequest> Command;
    // Not empty: the arguments are wrong; the program says this and ends with status 2.
    QString Error;
};

// `arguments` without the program's name. Arguments that are none of these (Qt's own, such as
// -platform) are left alone, as before these options existed.
TProgramArguments ParseProgramArguments(const QStringList& arguments);

// What the command copy prints when the running copy did not take the request; empty when
// it did.
QString InstanceAnswerText(TInstanceAnswer answer);

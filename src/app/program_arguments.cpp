/*
 * Turns the command line into at most one request for the running copy, and the outcome of sending
 * it into text.
 */
#include "app/program_arguments.h"

TProgramArguments ParseProgramArguments(const QStringList& arguments) {
    TProgramArguments parsed;
    // Unknown arguments are passed over without an error.
    for (const QString& argument : arguments) {
        std::optional<TInstanceRequest> command;
        if (argument == QLatin1String("--toggle-pause"))
            command = TInstanceRequest::TogglePause;
        else if (argument == QLatin1String("--stop"))
            command = TInstanceRequest::Stop;
        else
            continue;
        // Repeating the same option is accepted; two different ones give an error and no command.
        if (parsed.Command && *parsed.Command != *command)
            return {std::nullopt,
                    QStringLiteral("--toggle-pause and --stop cannot be given together")};
        parsed.Command = command;
    }
    return parsed;
}

QString InstanceAnswerText(TInstanceAnswer answer) {
    switch (answer) {
    case TInstanceAnswer::Done:
        // Empty means success, which the caller turns into exit status 0.
        return {};
    case TInstanceAnswer::NoPrimary:
        return QStringLiteral("Marowen is not running");
    case TInstanceAnswer::NoAnswer:
        break;
    }
    return QStringLiteral("The running Marowen did not answer");
}

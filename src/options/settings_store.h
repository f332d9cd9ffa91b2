#pragma once

#include "options/options.h"

#include <QString>
#include <utility>

// The settings the windows show and change, and the file they are saved to. The program's
// composition root makes one over Options() and the settings file and hands it down; tests
// make their own. The values outlive the store. UI thread only.
class TSettingsStore {
public:
    TSettingsStore(TOptions& values, QString fileName)
        : FValues(values), FFileName(std::move(fileName)) {}

    TOptions& Values() { return FValues; }
    const TOptions& Values() const { return FValues; }
    void SetFileName(const QString& fileName) { FFileName = fileName; }
    // Writes every value to the file, keeping its other keys. Throws EOptionsError("Unable to
    // write to <path>") when the file cannot be written.
    void Save() const;

private:
    TOptions& FValues;
    QString FFileName;
};

// Reads arbitrary bytes as the settings file, as the program does at start, then writes and
// reads the result again: neither may crash, and a second read gives the same options.
#include "options/options.h"
#include "options/options_store.h"
#include "options/runtime_values.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QString path = QDir::temp().filePath(
        QStringLiteral("marowen-fuzz-%1.ini").arg(QCoreApplication::applicationPid()));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write(reinterpret_cast<const char*>(data), qint64(size));
    file.close();

    Runtime().SettingsFileName = path;
    Options() = TOptions();
    LoadOptions();
    const TOptions first = Options();
    SaveOptions();
    Options() = TOptions();
    LoadOptions();
    if (!(Options() == first))
        std::abort(); // what was saved does not read back the same
    return 0;
}

// marowen-record's command line: the input is split into arguments at line ends; any list is
// accepted or refused with a reason, never a crash.
#include "cli/record_arguments.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList arguments = text.split(u'\n');
    TRecordArguments result;
    QString error;
    if (!ParseRecordArguments(arguments, result, error) && error.isEmpty())
        std::abort();
    return 0;
}

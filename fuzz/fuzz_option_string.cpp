// The encoder's option strings: any text is parsed or refused with a message, never a crash.
#include "media/option_parser.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    QString error;
    TParsedInputOptions input;
    if (!TOptionParser::ParseInput(text, input, error) && error.isEmpty())
        std::abort(); // a refusal must say why
    error.clear();
    TParsedOutputOptions output;
    if (!TOptionParser::ParseOutput(text, output, error) && error.isEmpty())
        std::abort();
    return 0;
}

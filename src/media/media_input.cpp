#include "media/media_input.h"

#include "media/file_input.h"
#include "media/frame_input_device.h"

std::unique_ptr<TMediaInput> OpenMediaInput(const QString& AFileName,
                                            const TParsedInputOptions& AOptions, QString& AError) {
    if (AOptions.Format == QLatin1String("frameinput"))
        return TFrameInputDevice::Open(AFileName, AOptions, AError);
    if (AOptions.Format == QLatin1String("gdicapture") ||
        AOptions.Format == QLatin1String("dshow")) {
        AError =
            QStringLiteral("The input device \"%1\" (-f) is not available").arg(AOptions.Format);
        return nullptr;
    }
    return TFileInput::Open(AFileName, AOptions, AError);
}

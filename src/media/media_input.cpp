/*
 * Chooses the input by AOptions.Format alone: the exact word frameinput first, then the live
 * device formats, otherwise a file. The chosen opener's result is returned unchanged, and it gets
 * AError directly.
 */
#include "media/media_input.h"

#include "media/file_input.h"
#include "media/frame_input_device.h"
#include "media/live_devices.h"

std::unique_ptr<TMediaInput> OpenMediaInput(const QString& AFileName,
                                            const TParsedInputOptions& AOptions, QString& AError) {
    if (AOptions.Format == QLatin1String("frameinput"))
        return TFrameInputDevice::Open(AFileName, AOptions, AError);
    if (IsLiveDeviceFormat(AOptions.Format))
        return OpenLiveDeviceInput(AFileName, AOptions, AError);
    return TFileInput::Open(AFileName, AOptions, AError);
}

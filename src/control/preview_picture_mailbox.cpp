/*
 * Guards one slot with a mutex, so a slow reader skips pictures instead of piling them up.
 */
#include "control/preview_picture_mailbox.h"

bool TPreviewPictureMailbox::Put(QImage picture, long long frameNumber) {
    const std::lock_guard lock(FMutex);
    const bool wasEmpty = !FSlot.has_value();
    const bool first = frameNumber == 1 || (FSlot && FSlot->FirstPicture);
    FSlot = TDelivery{std::move(picture), first};
    return wasEmpty;
}

std::optional<TPreviewPictureMailbox::TDelivery> TPreviewPictureMailbox::Take() {
    const std::lock_guard lock(FMutex);
    std::optional<TDelivery> delivery = std::move(FSlot);
    // A moved-from optional still counts as filled; without this, Put would report no empty slot
    // again.
    FSlot.reset();
    return delivery;
}

void TPreviewPictureMailbox::Clear() {
    const std::lock_guard lock(FMutex);
    FSlot.reset();
}

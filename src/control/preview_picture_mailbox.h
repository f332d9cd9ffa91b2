#pragma once

#include <QImage>
#include <mutex>
#include <optional>

// Hands camera pictures from the encoder's thread to the UI thread without a queue that can
// grow: the newest picture waits in one slot and replaces an older one that the UI thread has
// not taken yet. Every method may be called from any thread.
class TPreviewPictureMailbox {
public:
    struct TDelivery {
        QImage Picture;
        // Set when picture 1 of the recording arrived since the last take, even when a
        // later picture replaced it.
        bool FirstPicture = false;
    };

    // Stores a copy-owned picture. True when the slot was empty, so that the caller must
    // arrange one Take on the UI thread; false when a Take is already on its way.
    bool Put(QImage picture, long long frameNumber);
    // Empties the slot; nothing when it was empty.
    std::optional<TDelivery> Take();
    // Drops a waiting picture (a new recording starts).
    void Clear();

private:
    std::mutex FMutex;
    std::optional<TDelivery> FSlot;
};

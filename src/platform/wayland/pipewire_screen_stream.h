#pragma once

#include "platform/wayland/picture_copy.h"

#include <QSize>
#include <QString>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

struct pw_thread_loop;
struct pw_context;
struct pw_core;
struct pw_stream;
struct spa_hook;

// The frames of a screen-cast PipeWire node. Buffers arrive on PipeWire's own loop thread:
// the newest one is copied into a locked slot as blue, green, red, unused bytes (stride and
// crop honoured) and given back at once; readers copy from the slot, which keeps the last
// picture while the compositor sends none. Shared-memory buffers only.
class TPipeWireScreenStream {
public:
    // Any thread.
    TPipeWireScreenStream();
    // Any thread but PipeWire's: stops the loop and disconnects.
    ~TPipeWireScreenStream();
    TPipeWireScreenStream(const TPipeWireScreenStream&) = delete;
    TPipeWireScreenStream& operator=(const TPipeWireScreenStream&) = delete;

    // The owner's thread, once: connects over `fd` (taken, also on failure) to `node`.
    bool Connect(int fd, uint32_t node, QString& error);

    // Any thread: waits up to `ms` for the first picture; false when none came.
    bool WaitForPicture(int ms);
    // Any thread: waits up to `ms` for the size the stream agreed on; empty when none.
    QSize WaitForSize(int ms);
    // Any thread: calls `read` with the latest picture under the slot's lock (keep it short);
    // false, without calling, while no picture has come.
    bool ReadLatest(const std::function<void(const TStreamPicture& picture)>& read);
    // Any thread: pictures received so far.
    uint64_t PictureCount();
    // Any thread: the stream's error, empty while it has none.
    QString Error();

    // PipeWire's loop thread (the stream's events).
    void FormatChanged(uint32_t format, QSize size);
    void BufferReady();
    void StreamFailed(const QString& error);

private:
    pw_thread_loop* FLoop = nullptr;
    pw_context* FContext = nullptr;
    pw_core* FCore = nullptr;
    pw_stream* FStream = nullptr;
    std::unique_ptr<spa_hook> FListener;

    // Loop thread only.
    TStreamPixelFormat FFormat = TStreamPixelFormat::BGRx;
    bool FFormatKnown = false;
    std::vector<uint8_t> FBack; // filled without the lock, then swapped into the slot

    std::mutex FMutex; // the slot and what follows
    std::condition_variable FChanged;
    std::vector<uint8_t> FSlot;
    QSize FSlotSize;
    QSize FNegotiated;
    uint64_t FCount = 0;
    QString FError;
};

/*
 * Receives a screen cast through PipeWire and holds its latest picture for other threads. Connect
 * starts the loop thread and offers formats; the stream's callbacks then pass the agreed format to
 * FormatChanged, frames to BufferReady and errors to StreamFailed. BufferReady converts each
 * usable frame in FBack and swaps it into FSlot under FMutex. The waiting methods sleep on
 * FChanged, which is notified after a change to the size, the picture count or the error.
 */
#include "platform/wayland/pipewire_screen_stream.h"

// The SPA builder macros are C: compound literals and designated initialisers.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wpedantic"
#include <pipewire/pipewire.h>
#include <spa/buffer/meta.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <chrono>
#include <cstring>
#include <unistd.h>

namespace {

// Objects may be constructed on several threads, so call_once makes one of them initialise the
// library while the others wait.
void InitPipeWireOnce() {
    static std::once_flag once;
    std::call_once(once, [] { pw_init(nullptr, nullptr); });
}

// On false `format` keeps its former value, so callers must go by the result.
bool ToPixelFormat(uint32_t spaFormat, TStreamPixelFormat& format) {
    switch (spaFormat) {
    case SPA_VIDEO_FORMAT_BGRx:
        format = TStreamPixelFormat::BGRx;
        return true;
    case SPA_VIDEO_FORMAT_BGRA:
        format = TStreamPixelFormat::BGRA;
        return true;
    case SPA_VIDEO_FORMAT_RGBx:
        format = TStreamPixelFormat::RGBx;
        return true;
    case SPA_VIDEO_FORMAT_RGBA:
        format = TStreamPixelFormat::RGBA;
        return true;
    default:
        return false;
    }
}

TPipeWireScreenStream* Self(void* data) {
    return static_cast<TPipeWireScreenStream*>(data);
}

// Parameters other than the format are ignored, and so is a null one, which leaves the last format
// in force.
void OnParamChanged(void* data, uint32_t id, const spa_pod* param) {
    if (!param || id != SPA_PARAM_Format)
        return;
    uint32_t mediaType = 0, mediaSubtype = 0;
    if (spa_format_parse(param, &mediaType, &mediaSubtype) < 0 ||
        mediaType != SPA_MEDIA_TYPE_video || mediaSubtype != SPA_MEDIA_SUBTYPE_raw)
        return;
    spa_video_info_raw info{};
    if (spa_format_video_raw_parse(param, &info) < 0)
        return;
    Self(data)->FormatChanged(info.format, QSize(int(info.size.width), int(info.size.height)));
}

void OnStateChanged(void* data, pw_stream_state, pw_stream_state state, const char* error) {
    // A missing message gets a stock text because the waiting methods read an empty FError as "no
    // error".
    if (state == PW_STREAM_STATE_ERROR)
        Self(data)->StreamFailed(QString::fromUtf8(error ? error : "PipeWire stream error"));
}

void OnProcess(void* data) {
    Self(data)->BufferReady();
}

// PipeWire keeps a pointer to this table rather than a copy, so it must have static lifetime.
const pw_stream_events StreamEvents = [] {
    pw_stream_events events{};
    events.version = PW_VERSION_STREAM_EVENTS;
    events.state_changed = OnStateChanged;
    events.param_changed = OnParamChanged;
    events.process = OnProcess;
    return events;
}();

} // namespace

TPipeWireScreenStream::TPipeWireScreenStream() : FListener(std::make_unique<spa_hook>()) {
    InitPipeWireOnce();
}

TPipeWireScreenStream::~TPipeWireScreenStream() {
    // Stopping joins the loop thread, so it must be done without holding the loop's lock. The null
    // checks here let the destructor clean up after a Connect that failed halfway.
    if (FLoop)
        pw_thread_loop_stop(FLoop);
    // The loop thread has ended: nothing runs the stream's events any more.
    if (FStream) {
        // The hook goes first so that destroying the stream cannot call back into this
        // half-destroyed object. Then the core, the context and the loop follow, each being used
        // by the one released before it.
        spa_hook_remove(FListener.get());
        pw_stream_destroy(FStream);
    }
    if (FCore)
        pw_core_disconnect(FCore);
    if (FContext)
        pw_context_destroy(FContext);
    if (FLoop)
        pw_thread_loop_destroy(FLoop);
}

// Failure paths leave what was already made in the members for the destructor. Success means only
// that the connection was requested: the size and pictures arrive later, through WaitForSize and
// WaitForPicture.
bool TPipeWireScreenStream::Connect(int fd, uint32_t node, QString& error) {
    FLoop = pw_thread_loop_new("marowen-screen", nullptr);
    if (!FLoop) {
        ::close(fd);
        error = QStringLiteral("The PipeWire loop of the screen cast cannot be made");
        return false;
    }
    FContext = pw_context_new(pw_thread_loop_get_loop(FLoop), nullptr, 0);
    // Until the descriptor is handed to pw_context_connect_fd, each failure has to close it here.
    if (!FContext || pw_thread_loop_start(FLoop) < 0) {
        ::close(fd);
        error = QStringLiteral("The PipeWire loop of the screen cast cannot be started");
        return false;
    }
    // The loop thread is running from here on, so PipeWire objects may be touched only under its
    // lock, and every exit below must release it.
    pw_thread_loop_lock(FLoop);
    FCore = pw_context_connect_fd(FContext, fd, nullptr, 0); // takes the descriptor
    if (!FCore) {
        pw_thread_loop_unlock(FLoop);
        error = QStringLiteral("PipeWire cannot be reached through the screen cast's connection");
        return false;
    }
    FStream = pw_stream_new(FCore, "Marowen screen",
                            pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY,
                                              "Capture", PW_KEY_MEDIA_ROLE, "Screen", nullptr));
    if (!FStream) {
        pw_thread_loop_unlock(FLoop);
        error = QStringLiteral("The PipeWire stream of the screen cast cannot be made");
        return false;
    }
    // Listening starts before connecting so that no early state or format event is missed. The
    // callbacks receive `this`, so the object must stay at its address.
    pw_stream_add_listener(FStream, FListener.get(), &StreamEvents, this);

    // The pod is built inside this stack buffer and params[0] points into it, so the buffer must
    // live until pw_stream_connect has returned.
    uint8_t buffer[1024];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof(buffer));
    spa_rectangle defaultSize = SPA_RECTANGLE(1920, 1080);
    spa_rectangle minSize = SPA_RECTANGLE(1, 1);
    spa_rectangle maxSize = SPA_RECTANGLE(16384, 16384);
    spa_fraction defaultRate = SPA_FRACTION(0, 1);
    spa_fraction minRate = SPA_FRACTION(0, 1);
    spa_fraction maxRate = SPA_FRACTION(1000, 1);
    // No modifiers offered: the producer keeps to linear shared memory.
    const spa_pod* params[1];
    // In an enum choice the first value is the preferred one and is listed again among the
    // alternatives, hence five values for four formats. The ranges are given as default, minimum,
    // maximum.
    params[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &builder, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType,
        SPA_POD_Id(SPA_MEDIA_TYPE_video), SPA_FORMAT_mediaSubtype,
        SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
        SPA_POD_CHOICE_ENUM_Id(5, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx,
                               SPA_VIDEO_FORMAT_BGRA, SPA_VIDEO_FORMAT_RGBx, SPA_VIDEO_FORMAT_RGBA),
        SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&defaultSize, &minSize, &maxSize),
        SPA_FORMAT_VIDEO_framerate,
        SPA_POD_CHOICE_RANGE_Fraction(&defaultRate, &minRate, &maxRate)));
    // MAP_BUFFERS makes PipeWire map the memory, which gives BufferReady its plane->data. Without
    // the RT_PROCESS flag the process event runs on the loop thread, like the other events; that
    // is why FFormat, FFormatKnown and FBack need no mutex.
    const int connected = pw_stream_connect(
        FStream, PW_DIRECTION_INPUT, node,
        static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS),
        params, 1);
    pw_thread_loop_unlock(FLoop);
    if (connected < 0) {
        // PipeWire returns a negative errno, so the sign is turned for strerror.
        error = QStringLiteral("The screen cast's PipeWire stream cannot be connected: %1")
                    .arg(QString::fromUtf8(strerror(-connected)));
        return false;
    }
    return true;
}

// An unknown format or an empty size clears FNegotiated, and BufferReady then returns every buffer
// unread until a usable format comes.
void TPipeWireScreenStream::FormatChanged(uint32_t spaFormat, QSize size) {
    FFormatKnown = ToPixelFormat(spaFormat, FFormat) && !size.isEmpty();
    {
        std::lock_guard lock(FMutex);
        FNegotiated = FFormatKnown ? size : QSize();
    }
    FChanged.notify_all();
    if (!FFormatKnown)
        return;
    // Shared memory, and the crop region where the producer gives one.
    uint8_t buffer[1024];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof(buffer));
    const spa_pod* params[3];
    // The data type is a set of flags, one bit per memory kind, so either kind may be chosen.
    params[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &builder, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_dataType,
        SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemFd) | (1 << SPA_DATA_MemPtr))));
    params[1] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type,
        SPA_POD_Id(SPA_META_VideoCrop), SPA_PARAM_META_size, SPA_POD_Int(sizeof(spa_meta_region))));
    // The header is requested for its corrupted flag, which BufferReady checks.
    params[2] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type,
        SPA_POD_Id(SPA_META_Header), SPA_PARAM_META_size, SPA_POD_Int(sizeof(spa_meta_header))));
    // Answers the format event with the buffer needs, as PipeWire's negotiation expects from the
    // param_changed callback.
    pw_stream_update_params(FStream, params, 3);
}

// Every path that dequeues a buffer must queue it again, or the stream runs out of buffers to
// fill. A rejected frame leaves the slot and the count as they were, so readers keep the previous
// picture.
void TPipeWireScreenStream::BufferReady() {
    // Only the newest buffer matters; older ones go back at once.
    pw_buffer* newest = nullptr;
    // With A, B and C waiting, A goes back when B is taken and B when C is taken; C remains.
    while (pw_buffer* next = pw_stream_dequeue_buffer(FStream)) {
        if (newest)
            pw_stream_queue_buffer(FStream, newest);
        newest = next;
    }
    if (!newest)
        return;
    QSize negotiated;
    {
        std::lock_guard lock(FMutex);
        negotiated = FNegotiated;
    }
    const spa_buffer* buffer = newest->buffer;
    const auto* header = static_cast<const spa_meta_header*>(
        spa_buffer_find_meta_data(buffer, SPA_META_Header, sizeof(spa_meta_header)));
    const spa_data* plane = buffer->n_datas > 0 ? &buffer->datas[0] : nullptr;
    // An empty chunk carries no new picture. The header is optional: without one, only the chunk's
    // own flag can mark corruption.
    const bool usable = FFormatKnown && plane && plane->data && plane->chunk &&
                        plane->chunk->size > 0 &&
                        !(plane->chunk->flags & SPA_CHUNK_FLAG_CORRUPTED) &&
                        !(header && (header->flags & SPA_META_HEADER_FLAG_CORRUPTED));
    if (!usable) {
        pw_stream_queue_buffer(FStream, newest);
        return;
    }
    TStreamPicture picture;
    picture.Width = negotiated.width();
    picture.Height = negotiated.height();
    picture.Format = FFormat;
    // A missing or negative stride is read as rows packed without padding.
    picture.Stride = plane->chunk->stride > 0 ? plane->chunk->stride : picture.Width * 4;
    // Never read past the mapped memory, whatever the chunk claims.
    const size_t offset = plane->chunk->offset;
    const size_t available = offset < plane->maxsize ? plane->maxsize - offset : 0;
    // The last row needs only its pixels, not its padding. For 1920x1080 with a stride of 7936
    // that is 1079 * 7936 + 7680 = 8570624 bytes, where 1080 full strides would ask for 8570880
    // and could refuse a buffer that fits.
    const size_t needed = picture.Height > 0 ? size_t(picture.Height - 1) * size_t(picture.Stride) +
                                                   size_t(picture.Width) * 4
                                             : 0;
    if (picture.Width <= 0 || picture.Height <= 0 || picture.Stride < picture.Width * 4 ||
        needed > available) {
        pw_stream_queue_buffer(FStream, newest);
        return;
    }
    picture.Data = static_cast<const uint8_t*>(plane->data) + offset;
    // The whole picture is the default, used when the producer attaches no valid crop region.
    TScreenRect crop{0, 0, picture.Width, picture.Height};
    const auto* region = static_cast<const spa_meta_region*>(
        spa_buffer_find_meta_data(buffer, SPA_META_VideoCrop, sizeof(spa_meta_region)));
    if (region && spa_meta_region_is_valid(region))
        crop = {region->region.position.x, region->region.position.y,
                int(region->region.size.width), int(region->region.size.height)};
    const TScreenRect part = ClampCrop(picture, crop);
    if (part.Width <= 0) {
        pw_stream_queue_buffer(FStream, newest);
        return;
    }
    // After a swap FBack holds the slot's earlier storage, possibly of another size, so it is
    // resized each time; its memory is reused when large enough.
    FBack.resize(size_t(part.Width) * size_t(part.Height) * 4);
    CopyStreamPicture(picture, part, FBack.data(), part.Width * 4);
    // The plane's memory belongs to the producer again after this call, so the copy has to be
    // finished first.
    pw_stream_queue_buffer(FStream, newest);
    {
        std::lock_guard lock(FMutex);
        // Pixels, size and count change under one lock, so a reader cannot pair a picture with
        // another's size. Swapping keeps the lock short, as no pixels are copied under it.
        FSlot.swap(FBack);
        FSlotSize = QSize(part.Width, part.Height);
        ++FCount;
    }
    FChanged.notify_all();
}

// The error is never cleared here, so it also ends later waits at once.
void TPipeWireScreenStream::StreamFailed(const QString& error) {
    {
        std::lock_guard lock(FMutex);
        FError = error;
    }
    FChanged.notify_all();
}

// An error ends the wait early, but the result depends on the count alone: a stream that failed
// after its first picture still gives true.
bool TPipeWireScreenStream::WaitForPicture(int ms) {
    std::unique_lock lock(FMutex);
    return FChanged.wait_for(lock, std::chrono::milliseconds(ms), [this] {
        return FCount > 0 || !FError.isEmpty();
    }) && FCount > 0;
}

QSize TPipeWireScreenStream::WaitForSize(int ms) {
    std::unique_lock lock(FMutex);
    FChanged.wait_for(lock, std::chrono::milliseconds(ms),
                      [this] { return !FNegotiated.isEmpty() || !FError.isEmpty(); });
    // After a timeout or an early error this is still the empty size; a size agreed before the
    // error is returned.
    return FNegotiated;
}

// `read` must not call this object's locking methods, since FMutex is not recursive, and must not
// keep Data, whose storage is reused by later frames. BufferReady waits at its swap meanwhile.
bool TPipeWireScreenStream::ReadLatest(const std::function<void(const TStreamPicture&)>& read) {
    std::lock_guard lock(FMutex);
    if (FCount == 0)
        return false;
    TStreamPicture picture;
    picture.Data = FSlot.data();
    picture.Width = FSlotSize.width();
    picture.Height = FSlotSize.height();
    // Matches the packed rows BufferReady writes; the default BGRx format likewise fits the
    // converted bytes.
    picture.Stride = picture.Width * 4;
    read(picture);
    return true;
}

// Comparing two results shows whether a new picture has come in between.
uint64_t TPipeWireScreenStream::PictureCount() {
    std::lock_guard lock(FMutex);
    return FCount;
}

QString TPipeWireScreenStream::Error() {
    std::lock_guard lock(FMutex);
    return FError;
}

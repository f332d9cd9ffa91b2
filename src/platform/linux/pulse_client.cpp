/*
 * Talks to the PulseAudio server synchronously by driving a private main loop on the calling
 * thread. The constructor connects and sets FReady; without it queries return empty results and
 * setters false. Each request starts an operation that Wait drives through Step until it ends or
 * the timeout passes, while the callbacks write into variables on the requester's stack.
 */
#include "platform/linux/pulse_client.h"

#include <QElapsedTimer>

namespace {

struct TSourceListState {
    QList<PulseClient::TSource> Sources;
};

// Runs once per source, then once more with `eol` set and no source to read. The strings belong to
// the library and are copied here.
void OnSourceInfo(pa_context*, const pa_source_info* info, int eol, void* userdata) {
    if (eol || !info)
        return;
    auto* state = static_cast<TSourceListState*>(userdata);
    PulseClient::TSource s;
    s.Index = info->index;
    s.Name = QString::fromUtf8(info->name ? info->name : "");
    s.Description = QString::fromUtf8(info->description ? info->description : "");
    s.Channels = info->volume.channels;
    s.Muted = info->mute != 0;
    s.MaxVolume = pa_cvolume_max(&info->volume);
    state->Sources.append(s);
}

void OnServerInfo(pa_context*, const pa_server_info* info, void* userdata) {
    if (info && info->default_source_name)
        *static_cast<QString*>(userdata) = QString::fromUtf8(info->default_source_name);
}

void OnSuccess(pa_context*, int success, void* userdata) {
    *static_cast<bool*>(userdata) = success != 0;
}

} // namespace

PulseClient::PulseClient(int timeoutMs) : FTimeoutMs(timeoutMs) {
    FLoop = pa_mainloop_new();
    if (!FLoop)
        return;
    FContext = pa_context_new(pa_mainloop_get_api(FLoop), "Marowen");
    if (!FContext)
        return;
    // The flag keeps the library from starting a server when none runs.
    if (pa_context_connect(FContext, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < FTimeoutMs) {
        const pa_context_state_t state = pa_context_get_state(FContext);
        if (state == PA_CONTEXT_READY) {
            FReady = true;
            return;
        }
        // A failed or terminated context ends the wait at once instead of using up the timeout;
        // FReady stays false.
        if (!PA_CONTEXT_IS_GOOD(state) || !Step())
            return;
    }
}

PulseClient::~PulseClient() {
    if (FContext) {
        // The context uses the loop's API, so it has to go before the loop is freed.
        pa_context_disconnect(FContext);
        pa_context_unref(FContext);
    }
    if (FLoop)
        pa_mainloop_free(FLoop);
}

// One round of the loop, waiting at most 50 ms (the argument is in microseconds). Callbacks run
// inside the dispatch, on the caller's thread.
bool PulseClient::Step() {
    // Bounded poll so that a silent server cannot hold the caller.
    return pa_mainloop_prepare(FLoop, 50 * 1000) >= 0 && pa_mainloop_poll(FLoop) >= 0 &&
           pa_mainloop_dispatch(FLoop) >= 0;
}

// Takes over the caller's reference to `op` and releases it on every path. A null `op` means the
// request could not be started.
bool PulseClient::Wait(pa_operation* op) {
    if (!op)
        return false;
    QElapsedTimer timer;
    timer.start();
    bool done = false;
    while (timer.elapsed() < FTimeoutMs) {
        if (pa_operation_get_state(op) != PA_OPERATION_RUNNING) {
            done = pa_operation_get_state(op) == PA_OPERATION_DONE;
            break;
        }
        if (!Step())
            break;
    }
    // Cancelling keeps a late reply from calling back into the requester's local variables, which
    // are gone once it returns.
    if (!done)
        pa_operation_cancel(op);
    pa_operation_unref(op);
    return done;
}

QList<PulseClient::TSource> PulseClient::Sources() {
    TSourceListState state;
    // The result of Wait is ignored, so a timeout returns the sources received so far.
    if (FReady)
        Wait(pa_context_get_source_info_list(FContext, OnSourceInfo, &state));
    return state.Sources;
}

QString PulseClient::DefaultSourceName() {
    QString name;
    if (FReady)
        Wait(pa_context_get_server_info(FContext, OnServerInfo, &name));
    return name;
}

bool PulseClient::SetSourceVolume(uint32_t index, uint8_t channels, pa_volume_t volume) {
    if (!FReady || channels == 0)
        return false;
    pa_cvolume v;
    // Gives each channel the same level.
    pa_cvolume_set(&v, channels, volume);
    bool ok = false;
    // Wait tells that the reply arrived, `ok` that the server accepted the change; both are
    // needed.
    return Wait(pa_context_set_source_volume_by_index(FContext, index, &v, OnSuccess, &ok)) && ok;
}

bool PulseClient::SetSourceMute(uint32_t index, bool mute) {
    if (!FReady)
        return false;
    bool ok = false;
    return Wait(pa_context_set_source_mute_by_index(FContext, index, mute, OnSuccess, &ok)) && ok;
}

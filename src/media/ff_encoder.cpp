/*
 * Runs encoding tasks in the background and reports on them through handlers. A task is built up
 * step by step, inputs first and then the output; Start hands those that have not run yet to one
 * supervisor thread, which gives each a worker thread within the thread limit and raises a summary
 * at the end. Workers report through ITaskEvents, and an event reaches its handler directly or by
 * way of the main-thread queue. Pause and stop requests travel through one TTaskControl shared by
 * a run's tasks. Destruction depends on order: events are detached, the run is stopped and joined,
 * and then the gate is closed to events still queued.
 */
#include "media/ff_encoder.h"

#include "media/av_support.h"
#include "media/encode_task.h"
#include "media/ffmpeg_libraries.h"
#include "media/frame_canvas.h"
#include "media/main_thread_queue.h"
#include "media/media_input.h"
#include "media/option_parser.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Threads of an encoder (its supervisor and task workers) and main-thread calls that a worker
// waits for: Stop(true) there must not wait for the workers, or it would wait for itself.
thread_local const void* t_encoderThreadOf = nullptr;
// Both variables hold a TImpl address rather than a flag, so code running for one encoder can
// still stop another one and wait for it.
thread_local const void* t_blockingEventOf = nullptr;

// What writing a format needs: its muxer and the encoders the program asks for; an empty
// encoder list means the muxer's own default encoders (FLV, whose sound is MP3 only where the
// libraries have an MP3 encoder).
struct TFormatNeeds {
    const char* Format;
    const char* Muxer;
    std::vector<const char*> Encoders;
};

// Case is ignored, so "mp4" finds the MP4 entry. A format outside the table gives null, which
// LoadAVLib reports as missing.
const TFormatNeeds* NeedsOf(const QString& AFormat) {
    static const TFormatNeeds needs[] = {
        {"WMV", "asf", {"msmpeg4", "wmav2"}}, {"MP4", "mp4", {"mpeg4", "aac"}},
        {"MOV", "mov", {"mpeg4", "aac"}},     {"FLV", "flv", {}},
        {"MP3", "mp3", {"libmp3lame"}},
    };
    for (const TFormatNeeds& n : needs)
        if (AFormat.compare(QLatin1String(n.Format), Qt::CaseInsensitive) == 0)
            return &n;
    return nullptr;
}

// Raises the calling thread's priority as far as the process may, up to 10 nice levels.
void RaiseThreadPriority() {
    // Linux keeps a nice value per thread, so passing the thread id raises this worker alone.
    const pid_t tid = pid_t(::gettid());
    // A result of -1 is also a valid nice level, so only errno, cleared beforehand, tells a
    // failure.
    errno = 0;
    const int base = ::getpriority(PRIO_PROCESS, id_t(tid));
    if (errno != 0)
        return;
    // Lower nice values mean higher priority, and the largest raise is tried first. From 0 with a
    // limit of -4, the levels -10 to -5 are refused and -4 is taken; if all are refused, the
    // priority stays as it was.
    for (int step = 10; step > 0; --step)
        if (::setpriority(PRIO_PROCESS, id_t(tid), base - step) == 0)
            return;
}

} // namespace

// Lets queued main-thread events find out whether their encoder still exists.
struct TEventGate {
    // Queued events share ownership of the gate, so it can be read after the encoder is gone; null
    // then means there is nobody to call.
    std::atomic<TFFEncoder*> Owner{nullptr};
};

// ErrorMutex guards LastError, and StateMutex guards Control and Running. Tasks and TaskRan have
// no lock: the supervisor works on its own list of shared pointers instead.
struct TFFEncoder::TImpl : ITaskEvents {
    explicit TImpl(TFFEncoder& AOwner) : Owner(AOwner) { Gate->Owner = &AOwner; }

    TFFEncoder& Owner;
    // The position is the index given to the caller, so removing a task must not shift those
    // behind it.
    std::vector<std::shared_ptr<TEncodeTask>> Tasks; // null: removed
    // Kept the same length as Tasks. Start sets an entry when it takes the task, and later starts
    // pass that task over.
    std::vector<bool> TaskRan;
    bool Loaded = false;
    // Names that LoadAVLib treats as missing even if the libraries have them.
    QStringList Unavailable;
    TOutputFileWriter::TTestDisk TestDisk;

    mutable std::mutex ErrorMutex;
    QString LastError;

    // Run state.
    mutable std::mutex StateMutex;
    std::condition_variable StateChanged;
    // Start makes a new one for each run, so an old stop request cannot end the next run.
    std::shared_ptr<TTaskControl> Control;
    bool Running = false;
    std::thread Supervisor;
    // Separate from StateMutex, which the supervisor must take before it can end; holding that one
    // during the join would block both.
    std::mutex JoinMutex;

    std::atomic<bool> Detached{false};
    std::shared_ptr<TEventGate> Gate = std::make_shared<TEventGate>();
    bool EventsOnMain = false; // fixed at Start
    bool HookOnMain = false;

    // Returns -1 so that a caller can store the message and return its failure in one statement.
    int Fail(const QString& AMessage) {
        std::lock_guard lock(ErrorMutex);
        LastError = AMessage;
        return -1;
    }
    void ClearError() {
        std::lock_guard lock(ErrorMutex);
        LastError.clear();
    }

    bool IsRunning() const {
        std::lock_guard lock(StateMutex);
        return Running;
    }

    // The returned shared pointer keeps the control alive even if Start replaces it after the lock
    // is released.
    std::shared_ptr<TTaskControl> CurrentControl() const {
        std::lock_guard lock(StateMutex);
        return Control;
    }

    TEncodeTask* TaskAt(int AIndex) {
        if (AIndex < 0 || AIndex >= int(Tasks.size()) || !Tasks[AIndex])
            return nullptr;
        return Tasks[AIndex].get();
    }

    // Can be called repeatedly: a thread already joined is no longer joinable. On the supervisor
    // itself it does nothing, as a thread cannot join itself.
    void JoinSupervisor() {
        std::lock_guard lock(JoinMutex);
        if (Supervisor.joinable() && Supervisor.get_id() != std::this_thread::get_id())
            Supervisor.join();
    }

    // ---- events

    // An event to its handler: on this thread, or queued for the main thread, where it is
    // dropped when the encoder is gone or detached by then.
    template <class TInfo>
    void Raise(std::function<void(TFFEncoder&, const TInfo&)> TFFEncoder::*AHandler,
               const TInfo& AInfo) {
        if (Detached)
            return;
        if (!EventsOnMain) {
            if (Owner.*AHandler)
                (Owner.*AHandler)(Owner, AInfo);
            return;
        }
        // The information is copied because the worker goes on at once. The handler is looked up
        // only when the event runs, so one assigned in the meantime is the one called.
        TMainThreadQueue::Post([gate = Gate, AHandler, info = AInfo] {
            TFFEncoder* owner = gate->Owner;
            if (owner && !owner->FImpl->Detached && owner->*AHandler)
                (owner->*AHandler)(*owner, info);
        });
    }

    void RaiseTerminate(const TTerminateInfo& AInfo) { Raise(&TFFEncoder::OnTerminate, AInfo); }

    void TaskProgress(const TProgressInfo& AInfo) override {
        Raise(&TFFEncoder::OnProgress, AInfo);
    }

    bool VideoInputHookWanted() const override { return !Detached && bool(Owner.OnVideoInputHook); }

    void TaskVideoInputHook(THookInfo& AInfo) override {
        if (Detached)
            return;
        if (!HookOnMain) {
            Owner.OnVideoInputHook(Owner, AInfo);
            return;
        }
        // The picture belongs to the worker, which waits while the main thread handles it.
        TMainThreadQueue::RunBlocking([this, &AInfo] {
            // Tested again here because the handler may have been detached or removed while the
            // call waited in the queue.
            if (Detached || !Owner.OnVideoInputHook)
                return;
            // Hooks can nest: one that stops another encoder serves the queue while it waits, and
            // that encoder's hook may run inside it. Restoring the outer value keeps the first
            // encoder marked afterwards.
            const void* outer = t_blockingEventOf;
            t_blockingEventOf = this;
            Owner.OnVideoInputHook(Owner, AInfo);
            t_blockingEventOf = outer;
        });
    }

    bool PreviewWanted() const override {
        return !Detached && Owner.Preview && bool(Owner.OnPreviewBitmap);
    }

    void TaskPreview(const TPreviewInfo& AInfo) override {
        if (Detached)
            return;
        if (!EventsOnMain) {
            Owner.OnPreviewBitmap(Owner, AInfo);
            return;
        }
        // The queued call gets a copy of the picture.
        const TFrameCanvas& source = *AInfo.Bitmap;
        auto copy =
            std::make_shared<TFrameCanvas>(source.Width(), source.Height(), source.BitsPerPixel());
        std::memcpy(copy->Data(), source.Data(), size_t(source.BytesPerFrame()));
        TPreviewInfo info = AInfo;
        TMainThreadQueue::Post([gate = Gate, info, copy]() mutable {
            TFFEncoder* owner = gate->Owner;
            // The copied record still points to the worker's picture, which is valid only during
            // the original call. The shared copy lives as long as this queued call.
            info.Bitmap = copy.get();
            if (owner && !owner->FImpl->Detached && owner->OnPreviewBitmap)
                owner->OnPreviewBitmap(*owner, info);
        });
    }

    // ---- threads

    void Supervise(std::vector<std::shared_ptr<TEncodeTask>> ATasks, int AMaxThreads,
                   std::shared_ptr<TTaskControl> AControl, TThreadPriority APriority) {
        t_encoderThreadOf = this;
        // Workers use these locals by reference, so the function must not return before all of
        // them are joined.
        std::mutex slotMutex;
        std::condition_variable slotFreed;
        int running = 0;
        std::vector<std::thread> workers;
        // Sized in advance, so every task has its place by position whatever order the tasks end
        // in.
        std::vector<TTerminateInfo> results(ATasks.size());

        for (size_t i = 0; i < ATasks.size(); ++i) {
            {
                std::unique_lock lock(slotMutex);
                // With a limit of 2, the third task waits here until one of the first two has
                // ended.
                slotFreed.wait(lock, [&] { return running < AMaxThreads; });
            }
            if (int(i) >= AMaxThreads && AControl->StopRequested()) {
                // Stopped while waiting for its turn: the task never ran and its file is
                // untouched. Tasks that Start could run at once do run, and close their files.
                results[i].TaskIndex = ATasks[i]->Index();
                // Neither Finished nor Exception is set, so the summary counts the task as
                // unfinished but adds no error message.
                RaiseTerminate(results[i]);
                continue;
            }
            {
                std::lock_guard lock(slotMutex);
                // Counted here and not in the worker: the loop could otherwise pass the wait again
                // before a new thread had counted itself, and exceed the limit.
                ++running;
            }
            workers.emplace_back([&, i] {
                t_encoderThreadOf = this;
                if (APriority == TThreadPriority::Highest)
                    RaiseThreadPriority();
                TTerminateInfo info = ATasks[i]->Run(*AControl, *this);
                // Raised before the slot is given back, so the task that takes this slot starts
                // after the report.
                RaiseTerminate(info);
                {
                    std::lock_guard lock(slotMutex);
                    results[i] = info;
                    --running;
                }
                slotFreed.notify_all();
            });
        }
        for (auto& w : workers)
            w.join();

        // Finished holds only if every task finished, while one failure is enough for Exception.
        // Two failed tasks give their two messages on separate lines.
        TTerminateInfo summary;
        summary.TaskIndex = -1;
        summary.Finished = true;
        for (const auto& r : results) {
            summary.Finished = summary.Finished && r.Finished;
            summary.Notices += r.Notices;
            if (r.Exception) {
                summary.Exception = true;
                if (!summary.ExceptionMsg.isEmpty())
                    summary.ExceptionMsg += QLatin1Char('\n');
                summary.ExceptionMsg += r.ExceptionMsg;
            }
        }
        // Running is still true here, so a handler called directly on this thread cannot start the
        // next run or clear the tasks.
        RaiseTerminate(summary);
        {
            // Changed under the mutex that Stop waits with, so the notification cannot fall
            // between its test and its wait.
            std::lock_guard lock(StateMutex);
            Running = false;
        }
        StateChanged.notify_all();
    }
};

// ---------------------------------------------------------------------------------------------

// FFmpeg is not touched before the first library call below: it may still be loading.
TFFEncoder::TFFEncoder() : FImpl(std::make_unique<TImpl>(*this)) {}

TFFEncoder::~TFFEncoder() {
    // No handler runs while the owner is being destroyed.
    DetachEvents();
    // Waiting on the main thread serves queued calls, which is why the events must be detached
    // first.
    Stop(true);
    FImpl->JoinSupervisor();
    FImpl->Gate->Owner = nullptr;
}

bool TFFEncoder::AVLibLoaded() const {
    return FImpl->Loaded;
}

// Loads the libraries and checks that they can write AFormat, gathering everything that is missing
// into one message. An empty AFormat skips the format check, and an empty AVideoEncoder keeps the
// format's own video encoder. The first argument is not used.
bool TFFEncoder::LoadAVLib(const QString&, const QString& AFormat, const QString& AVideoEncoder) {
    QString reason;
    if (!LoadFfmpegLibraries(&reason)) {
        FImpl->Loaded = false;
        FImpl->Fail(QStringLiteral("The FFmpeg libraries cannot be loaded: ") + reason);
        return false;
    }
    InstallAvLogCapture();
    QStringList missing;
    const TFormatNeeds* needs = AFormat.isEmpty() ? nullptr : NeedsOf(AFormat);
    if (!AFormat.isEmpty() && !needs)
        missing << QStringLiteral("format %1").arg(AFormat);
    auto needEncoder = [&](const QString& name) {
        if (FImpl->Unavailable.contains(name) ||
            !avcodec_find_encoder_by_name(name.toUtf8().constData()))
            missing << QStringLiteral("encoder %1").arg(name);
    };
    // The format's video encoder gives way to the one asked for.
    auto isVideo = [](const char* name) {
        const AVCodec* codec = avcodec_find_encoder_by_name(name);
        return codec && codec->type == AVMEDIA_TYPE_VIDEO;
    };
    if (needs) {
        const AVOutputFormat* f = av_guess_format(needs->Muxer, nullptr, nullptr);
        // The name is compared as well, so that only the exact muxer counts and not another one
        // found by the lookup.
        if (FImpl->Unavailable.contains(QLatin1String(needs->Muxer)) || !f ||
            std::strcmp(f->name, needs->Muxer) != 0) {
            missing << QStringLiteral("muxer %1").arg(QLatin1String(needs->Muxer));
        } else if (needs->Encoders.empty()) {
            for (const AVCodecID id : {f->video_codec, f->audio_codec}) {
                if (id == f->video_codec && !AVideoEncoder.isEmpty())
                    continue;
                // AV_CODEC_ID_NONE means that the muxer has no default of this kind, so nothing is
                // required. Otherwise the encoder found is checked by name too, which lets the
                // Unavailable list apply to it.
                const AVCodec* codec = id == AV_CODEC_ID_NONE ? nullptr : avcodec_find_encoder(id);
                if (id != AV_CODEC_ID_NONE && !codec)
                    missing
                        << QStringLiteral("encoder %1").arg(QLatin1String(avcodec_get_name(id)));
                else if (codec)
                    needEncoder(QLatin1String(codec->name));
            }
        }
        // For MP4 with libx264 asked for, mpeg4 is recognised as video and passed over, aac is
        // checked here and libx264 below.
        for (const char* name : needs->Encoders)
            if (AVideoEncoder.isEmpty() || !isVideo(name))
                needEncoder(QLatin1String(name));
    }
    if (!AVideoEncoder.isEmpty())
        needEncoder(AVideoEncoder);
    // True means usable for what was asked, not merely loaded: one missing encoder makes it false.
    FImpl->Loaded = missing.isEmpty();
    if (!FImpl->Loaded)
        FImpl->Fail(QStringLiteral("The FFmpeg libraries lack: %1").arg(missing.join(", ")));
    return FImpl->Loaded;
}

void TFFEncoder::SetUnavailableForTesting(const QStringList& ANames) {
    FImpl->Unavailable = ANames;
}

int TFFEncoder::ClearTasks() {
    if (FImpl->IsRunning())
        return FImpl->Fail(QStringLiteral("The tasks cannot be cleared while the encoder works"));
    // Running turns false shortly before the supervisor's thread ends, so the thread is joined
    // before the tasks are dropped.
    FImpl->JoinSupervisor();
    FImpl->Tasks.clear();
    FImpl->TaskRan.clear();
    FImpl->ClearError();
    return 0;
}

namespace {

// The input that a file name and its options describe; null with AError on failure.
std::unique_ptr<TMediaInput> OpenInput(const QString& AFileName, const TInputOptions& AOptions,
                                       QString& AError) {
    InstallAvLogCapture();
    if (!AOptions.Presets.trimmed().isEmpty()) {
        AError = QStringLiteral("Presets are not supported");
        return nullptr;
    }
    TParsedInputOptions options;
    if (!TOptionParser::ParseInput(AOptions.Options, options, AError))
        return nullptr;
    // The caller expects a result, never an exception.
    try {
        return OpenMediaInput(AFileName, options, AError);
    } catch (const std::exception& e) {
        AError =
            QStringLiteral("Cannot open \"%1\" (%2)").arg(AFileName, QString::fromUtf8(e.what()));
    }
    return nullptr;
}

} // namespace

int TFFEncoder::AddTask(const QString& AFileName, const TInputOptions& AOptions) {
    QString error;
    // Opened before the list is touched, so a failure leaves the tasks as they were.
    std::unique_ptr<TMediaInput> input = OpenInput(AFileName, AOptions, error);
    if (!input)
        return FImpl->Fail(error);
    // A removed task's slot at the end is reused; others keep their indexes.
    while (!FImpl->Tasks.empty() && !FImpl->Tasks.back()) {
        FImpl->Tasks.pop_back();
        FImpl->TaskRan.pop_back();
    }
    // With tasks 0 to 2, removing 1 and 2 makes the new index 1, while removing only 1 makes it 3.
    const int index = int(FImpl->Tasks.size());
    auto task = std::make_shared<TEncodeTask>(index);
    // The result can be ignored: adding fails only once an output is set, and a new task has none.
    task->AddInput(std::move(input), error);
    FImpl->Tasks.push_back(std::move(task));
    FImpl->TaskRan.push_back(false);
    return index;
}

int TFFEncoder::AddInput(int ATaskIndex, const QString& AFileName, const TInputOptions& AOptions) {
    TEncodeTask* task = FImpl->TaskAt(ATaskIndex);
    if (!task)
        return FImpl->Fail(QStringLiteral("There is no task %1").arg(ATaskIndex));
    // IsRunning covers the whole encoder, so a task outside the current run is refused too until
    // that run ends.
    if (FImpl->TaskRan[ATaskIndex] || FImpl->IsRunning())
        return FImpl->Fail(QStringLiteral("Task %1 has already been started").arg(ATaskIndex));
    // Tested before the input is opened, so that no file or device is opened in vain.
    if (task->HasOutput())
        return FImpl->Fail(QStringLiteral("Inputs must be added before the output is set"));
    QString error;
    std::unique_ptr<TMediaInput> input = OpenInput(AFileName, AOptions, error);
    if (!input || !task->AddInput(std::move(input), error))
        return FImpl->Fail(error);
    return 0;
}

int TFFEncoder::SetOutput(int ATaskIndex, const QString& AFileName,
                          const TOutputOptions& AOptions) {
    TEncodeTask* task = FImpl->TaskAt(ATaskIndex);
    if (!task)
        return FImpl->Fail(QStringLiteral("There is no task %1").arg(ATaskIndex));
    if (FImpl->TaskRan[ATaskIndex] || FImpl->IsRunning())
        return FImpl->Fail(QStringLiteral("Task %1 has already been started").arg(ATaskIndex));
    if (AFileName.isEmpty())
        return FImpl->Fail(QStringLiteral("The output file name is empty"));
    InstallAvLogCapture();
    QString error;
    if (!task->SetOutput(AFileName, AOptions, FImpl->TestDisk, error))
        return FImpl->Fail(error);
    return 0;
}

int TFFEncoder::RemoveTask(int ATaskIndex) {
    if (!FImpl->TaskAt(ATaskIndex))
        return FImpl->Fail(QStringLiteral("There is no task %1").arg(ATaskIndex));
    if (FImpl->IsRunning())
        return FImpl->Fail(QStringLiteral("Tasks cannot be removed while the encoder works"));
    FImpl->JoinSupervisor();
    FImpl->Tasks[ATaskIndex].reset();
    return 0;
}

int TFFEncoder::Start(int AThreadCount) {
    if (FImpl->IsRunning())
        return FImpl->Fail(QStringLiteral("The encoder is already working"));
    FImpl->JoinSupervisor();
    std::vector<std::shared_ptr<TEncodeTask>> pending;
    for (size_t i = 0; i < FImpl->Tasks.size(); ++i) {
        const auto& task = FImpl->Tasks[i];
        if (!task || FImpl->TaskRan[i])
            continue;
        // One task without an output refuses the whole start. No task has been marked as run yet,
        // so the caller can set the output and start again.
        if (!task->HasOutput())
            return FImpl->Fail(QStringLiteral("Task %1 has no output").arg(i));
        pending.push_back(task);
    }
    if (pending.empty())
        return FImpl->Fail(QStringLiteral("There is no task to start"));
    for (const auto& task : pending)
        FImpl->TaskRan[task->Index()] = true;

    // Without a main-thread queue, handlers run on the encoder's own threads even if the main
    // thread was asked for.
    FImpl->EventsOnMain = TriggerEventInMainThread && TMainThreadQueue::Available();
    FImpl->HookOnMain = FImpl->EventsOnMain;
    // Detaching lasts only until the next start.
    FImpl->Detached = false;
    auto control = std::make_shared<TTaskControl>();
    {
        std::lock_guard lock(FImpl->StateMutex);
        FImpl->Control = control;
        // Set before the thread exists: a very short run could otherwise clear the flag first and
        // leave it true for good.
        FImpl->Running = true;
    }
    FImpl->Supervisor = std::thread(&TImpl::Supervise, FImpl.get(), std::move(pending),
                                    AThreadCount > 0 ? AThreadCount : 1, control, ThreadPriority);
    return 0;
}

void TFFEncoder::Pause() {
    if (auto control = FImpl->CurrentControl(); control && FImpl->IsRunning())
        control->SetPaused(true);
}

void TFFEncoder::Resume() {
    if (auto control = FImpl->CurrentControl())
        control->SetPaused(false);
}

void TFFEncoder::Stop(bool AWaitForStop) {
    if (auto control = FImpl->CurrentControl())
        control->RequestStop();
    // The stop has been requested by now in any case; only the waiting is skipped.
    if (!AWaitForStop || t_encoderThreadOf == FImpl.get() || t_blockingEventOf == FImpl.get())
        return;
    const bool onMain = TMainThreadQueue::IsMainThread();
    {
        std::unique_lock lock(FImpl->StateMutex);
        while (FImpl->Running) {
            if (onMain) {
                // Serve the workers' main-thread calls while waiting for them.
                lock.unlock();
                // The lock is released because a served handler may call Working or Paused, which
                // take the same mutex.
                TMainThreadQueue::ServePending();
                lock.lock();
                // A call newly queued for the main thread does not signal StateChanged, so the
                // wait is kept short; a worker blocked on such a call would otherwise never
                // finish.
                FImpl->StateChanged.wait_for(lock, std::chrono::milliseconds(5));
            } else {
                FImpl->StateChanged.wait(lock);
            }
        }
    }
    FImpl->JoinSupervisor();
    // Delivers what was queued up to the end of the run, such as the summary, before Stop returns.
    if (onMain)
        TMainThreadQueue::ServePending();
}

// Encoding goes on. Events already queued are dropped as well, since they test the flag when they
// run.
void TFFEncoder::DetachEvents() {
    FImpl->Detached = true;
}

bool TFFEncoder::Working() const {
    return FImpl->IsRunning();
}

// The control outlives its run, so its paused state counts only while the encoder is running.
bool TFFEncoder::Paused() const {
    auto control = FImpl->CurrentControl();
    return control && FImpl->IsRunning() && control->Paused();
}

// A successful call does not clear the message; it stays until the next failure or ClearTasks.
QString TFFEncoder::LastErrMsg() const {
    std::lock_guard lock(FImpl->ErrorMutex);
    return FImpl->LastError;
}

// Affects outputs set afterwards. A negative ADiskBytes overrides the reserve as well: -1 and 500
// are stored as -1 and -1.
void TFFEncoder::SetDiskSpaceForTesting(int64_t ADiskBytes, int64_t AReserveBytes) {
    FImpl->TestDisk.DiskBytes = ADiskBytes;
    FImpl->TestDisk.ReserveBytes = ADiskBytes >= 0 ? AReserveBytes : -1;
}

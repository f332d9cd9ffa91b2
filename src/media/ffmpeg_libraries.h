#pragma once

#include <QString>

// Where the build says so (MAROWEN_LAZY_FFMPEG), FFmpeg's libraries are loaded on first use,
// not before main: with the 130 libraries they bring, that loading takes 60 ms of a start,
// more on a busy machine, and a recording from the command line can grab its first picture
// meanwhile. Elsewhere they are linked and these do nothing.

// Loads them now, once per process; false with the loader's reason when they cannot be loaded.
// Any thread; a call while they are being loaded waits for the end.
bool LoadFfmpegLibraries(QString* AReason = nullptr);

// Starts loading them on a thread of its own, so that work that needs no FFmpeg goes on beside
// it. Once per process; the thread is waited for at exit.
void StartLoadingFfmpegLibraries();

// The music player's part of the sound record: one music stream at a time,
// a stream buffer fed by one decode worker.
//
// Threads: the application thread owns everything here except the source,
// which is the worker's alone from its start to its join. The fields the
// two share are loopStart and damaged, read and written with
// MusicLoad/MusicStore, and the seams, under seamLock.
#pragma once

#include <cstdint>

#include "framework/sound/music_source.h"
#include "platform/audio/audio.h"
#include "platform/os/critical_section.h"
#include "platform/os/event.h"
#include "platform/os/thread.h"

// From stream frame `at` on (frames queued since the start), the music is
// at file frame `to`, and it goes on from `to` again each time it reaches
// `end`: one seam, and the loops that repeat it.
struct MusicSeam {
    int64_t at;
    int64_t to;
    int64_t end;
};

// Seams queued and not yet heard: a new one comes only with a new loop
// point, and the stream buffer holds a second.
enum { MUSIC_SEAMS = 16 };

struct MusicState {
    AudioBuffer* buffer;  // the stream buffer; null when no music is loaded
    OsThread* worker;
    OsEvent* quit;  // set to end the worker
    MusicSource source;
    int looping;
    int paused;
    int damageReported;
    int volume;  // hundredths of a decibel, kept for the next music
    // Shared with the worker.
    int64_t loopStart;  // the frame a loop goes back to
    int64_t damaged;    // 1 once the worker met damaged data
    OsCriticalSection* seamLock;
    MusicSeam seams[MUSIC_SEAMS];  // in the order they come
    int seamCount;
};

inline int64_t MusicLoad(const int64_t* field) { return __atomic_load_n(field, __ATOMIC_ACQUIRE); }
inline void MusicStore(int64_t* field, int64_t value) { __atomic_store_n(field, value, __ATOMIC_RELEASE); }

// The worker's body: decodes into the stream buffer until the quit event.
unsigned int RunMusicWorker(void* music);

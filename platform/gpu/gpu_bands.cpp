// Drawing split into two horizontal bands: the upper half of the clip on a
// worker thread, the lower half on the calling thread, at the same time.
// Each band draws every triangle of the call in order, cut to its rows, so
// every pixel sees the same draws in the same order as with one thread,
// and the two threads never write the same row. The worker starts on the
// first split draw and waits for work from then on; it is never stopped
// (a process ends with it waiting). Whenever it cannot be had, the call is
// drawn whole on the calling thread: the same pixels, only slower.
#include <condition_variable>
#include <mutex>
#include <new>

#include "platform/gpu/gpu_internal.h"
#include "platform/os/processors.h"
#include "platform/os/thread.h"

namespace {

// Below this many rows, or this many triangles, handing over costs more than it saves.
enum { MIN_BAND_ROWS = 32, MIN_BAND_TRIANGLES = 16 };

struct BandWorker {
    std::mutex lock;
    std::condition_variable wake, done;
    bool busy = false;  // a band waits for the worker or is being drawn
    GpuBandDraw draw = nullptr;
    void* context = nullptr;
    GpuRasterState band = {};
    GpuSpanCounts counts = {};
};

int g_bands = GPU_BANDS_AUTO;
// Null until the first split draw, and again in a child after fork(),
// which has only the thread that forked.
BandWorker* g_worker;
int g_forkWatched;
// Calls the calling thread has split.
thread_local uint64_t g_splitDraws;

unsigned int Serve(void* raw) {
    BandWorker* worker = static_cast<BandWorker*>(raw);
    std::unique_lock<std::mutex> hold(worker->lock);
    for (;;) {
        worker->wake.wait(hold, [worker] { return worker->busy; });
        hold.unlock();
        worker->draw(&worker->band, worker->context);
        GpuSpanCounts counts;
        GpuTakeSpanCounts(&counts);
        hold.lock();
        worker->counts = counts;
        worker->busy = false;
        worker->done.notify_one();
    }
}

// The parent's worker record stays behind in the child: its lock may have
// been held by a thread the child does not have.
void ForgetWorker(void) { g_worker = nullptr; }

// Null when no thread can be started now (a later split draw tries again).
// The thread is never joined, so its record stays with it.
BandWorker* Worker() {
    if (g_worker != nullptr) return g_worker;
    if (!g_forkWatched) {
        OsCallInForkedChild(ForgetWorker);
        g_forkWatched = 1;
    }
    BandWorker* worker = new (std::nothrow) BandWorker;
    if (worker == nullptr) return nullptr;
    if (OsCreateThread(Serve, worker) == nullptr) {
        delete worker;
        return nullptr;
    }
    g_worker = worker;
    return worker;
}

}  // namespace

void GpuSetDrawBands(int bands) {
    g_bands = bands == GPU_BANDS_ONE || bands == GPU_BANDS_TWO ? bands : GPU_BANDS_AUTO;
}

// Filtered texels cost several times a plain blend per pixel: such calls
// give a second thread enough to do (bench/sprite_frame.cpp: turned,
// bilinear sprites at about half the wall time on two idle cores for 2% more
// processor time), cheaper ones only hand over.
static int CostlyPixels(const GpuRasterState* state) {
    if (state->stageCount < 1) return 0;
    const GpuRasterTexture& texture = state->stages[0].texture;
    return texture.image != nullptr && (texture.magFilter == D3DTEXF_LINEAR || texture.minFilter == D3DTEXF_LINEAR);
}

// A call that samples the image it draws into would read rows the other
// band is writing: a different picture on every run.
static int SamplesItsTarget(const GpuRasterState* state) {
    for (int i = 0; i < state->stageCount; ++i) {
        const GpuImage* image = state->stages[i].texture.image;
        if (image != nullptr && image->pixels == state->target->pixels) return 1;
    }
    return 0;
}

uint64_t GpuSplitDraws(void) { return g_splitDraws; }

void GpuDrawInBands(const GpuRasterState* state, uint32_t triangles, GpuBandDraw draw, void* context) {
    const OsRect& clip = state->clip;
    int split = g_bands == GPU_BANDS_TWO || (g_bands == GPU_BANDS_AUTO && CostlyPixels(state));
    // The processors are counted last and on every such call: only large
    // calls get there, and the affinity may change while the program runs.
    BandWorker* worker = nullptr;
    if (split && clip.bottom - clip.top >= MIN_BAND_ROWS && triangles >= MIN_BAND_TRIANGLES &&
        !SamplesItsTarget(state) && (g_bands == GPU_BANDS_TWO || OsUsableProcessorCount() >= 2)) {
        worker = Worker();
    }
    if (worker == nullptr) {
        draw(state, context);
        return;
    }
    int middle = clip.top + (clip.bottom - clip.top) / 2;
    ++g_splitDraws;
    {
        std::lock_guard<std::mutex> hold(worker->lock);
        worker->band = *state;
        worker->band.clip.bottom = middle;
        worker->draw = draw;
        worker->context = context;
        worker->busy = true;
    }
    worker->wake.notify_one();
    GpuRasterState lower = *state;
    lower.clip.top = middle;
    draw(&lower, context);
    std::unique_lock<std::mutex> hold(worker->lock);
    worker->done.wait(hold, [worker] { return !worker->busy; });
    GpuAddSpanCounts(&worker->counts);
}

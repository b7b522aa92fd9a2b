// Drawing split into two horizontal bands: the upper half of the clip on a
// worker thread, the lower half on the calling thread, at the same time.
// Each band draws every triangle of the call in order, cut to its rows, so
// every pixel sees the same draws in the same order as with one thread,
// and the two threads never write the same row. The worker starts on the
// first split draw and waits for work from then on; it is never stopped
// (a process ends with it waiting).
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/gpu/gpu_internal.h"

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
BandWorker* g_worker;
// Calls the calling thread has split.
thread_local uint64_t g_splitDraws;

void Serve(BandWorker* worker) {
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

BandWorker* Worker() {
    if (g_worker == nullptr) {
        g_worker = new BandWorker;
        std::thread(Serve, g_worker).detach();
    }
    return g_worker;
}

}  // namespace

void GpuSetDrawBands(int bands) {
    g_bands = bands == GPU_BANDS_ONE || bands == GPU_BANDS_TWO ? bands : GPU_BANDS_AUTO;
}

// Filtered texels cost several times a plain blend per pixel: such calls
// give a second thread enough to do (bench/sprite_frame.cpp: turned,
// bilinear sprites at about half the wall time on two idle cores for 2% more
// processor time), cheaper ones only hand over.
static int WorthSplitting(const GpuRasterState* state) {
    static const unsigned processors = std::thread::hardware_concurrency();
    if (processors < 2 || state->stageCount < 1) return 0;
    const GpuRasterTexture& texture = state->stages[0].texture;
    return texture.image != nullptr && (texture.magFilter == D3DTEXF_LINEAR || texture.minFilter == D3DTEXF_LINEAR);
}

uint64_t GpuSplitDraws(void) { return g_splitDraws; }

void GpuDrawInBands(const GpuRasterState* state, uint32_t triangles, GpuBandDraw draw, void* context) {
    const OsRect& clip = state->clip;
    int split = g_bands == GPU_BANDS_TWO || (g_bands == GPU_BANDS_AUTO && WorthSplitting(state));
    if (!split || clip.bottom - clip.top < MIN_BAND_ROWS || triangles < MIN_BAND_TRIANGLES) {
        draw(state, context);
        return;
    }
    int middle = clip.top + (clip.bottom - clip.top) / 2;
    BandWorker* worker = Worker();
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

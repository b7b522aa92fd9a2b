// When drawing in two bands must give way to one thread: in a child after
// fork(), when the worker thread cannot start, when a call samples its own
// target, and when the process may run on one processor only.
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>

#include "gpu_fixture.h"
#include "platform/gpu/gpu_internal.h"

namespace {

class BandWorkerTest : public DeviceTest {
protected:
    // A 128 x 96 back buffer and a 16 x 16 texture of varied texels.
    void SetUp() override {
        Make(128, 96);
        std::vector<uint32_t> texels(16 * 16);
        for (size_t i = 0; i < texels.size(); ++i) texels[i] = 0xFF000000u | (uint32_t)(i * 2654435761u >> 8);
        texture_ = Texture(16, 16, texels);
        Stage0(D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE);
        GpuDeviceSetSamplerState(device_, 0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        GpuDeviceSetSamplerState(device_, 0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    }
    void TearDown() override {
        GpuSetDrawBands(GPU_BANDS_AUTO);
        DeviceTest::TearDown();
    }

    // Twenty turned quads of the bound texture over the whole target in one
    // call, sampled with a shift of rows: large enough to be split. Returns
    // the calls split into bands.
    uint64_t DrawTurnedQuads(float shiftV = 0) {
        std::vector<TexturedVertex> v;
        for (int i = 0; i < 20; ++i) {
            float cx = 8.0f + (float)(i % 5) * 28, cy = 10.0f + (float)(i / 5) * 24;
            float c = std::cos(0.3f * (float)i), s = std::sin(0.3f * (float)i);
            float dx[4] = {-30, 30, -30, 30}, dy[4] = {-30, -30, 30, 30};
            float us[4] = {0, 1, 0, 1}, vs[4] = {0, 0, 1, 1};
            TexturedVertex corner[4];
            for (int k = 0; k < 4; ++k) {
                corner[k] = {cx + dx[k] * c - dy[k] * s, cy + dx[k] * s + dy[k] * c, 0, 1, 0xFFFFFFFF, us[k],
                             vs[k] + shiftV};
            }
            for (int k : {0, 1, 2, 3, 2, 1}) v.push_back(corner[k]);
        }
        GpuDeviceSetFVF(device_, FVF_TEXTURED);
        uint64_t before = GpuSplitDraws();
        EXPECT_EQ(GpuDeviceDrawPrimitiveUP(device_, D3DPT_TRIANGLELIST, (uint32_t)v.size() / 3, v.data(),
                                           sizeof(TexturedVertex)),
                  D3D_OK);
        return GpuSplitDraws() - before;
    }

    // The picture of the quads over a cleared target, drawn with the bands setting.
    std::vector<uint32_t> Picture(int bands, uint64_t* split) {
        GpuSetDrawBands(bands);
        GpuDeviceSetTexture(device_, 0, texture_);
        GpuDeviceClear(device_, 0, nullptr, D3DCLEAR_TARGET, 0xFF203040u, 1.0f, 0);
        *split = DrawTurnedQuads();
        return Pixels();
    }

    // Runs child in a forked process and gives its exit status: 0 when
    // child returned 0, 128 + the signal that ended it. An alarm ends a
    // child that hangs.
    template <typename Child>
    int InChild(Child child) {
        fflush(nullptr);
        pid_t pid = fork();
        if (pid == 0) {
            alarm(120);
            _exit(child());
        }
        int status = 0;
        EXPECT_EQ(waitpid(pid, &status, 0), pid);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    GpuTexture* texture_ = nullptr;
};

// The parent's worker is not in the child: the child starts its own and
// draws the same picture in bands, instead of waiting for ever for a thread
// it does not have.
TEST_F(BandWorkerTest, ForkedChildDrawsInBandsAgain) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer cannot start threads in a child of a process with threads";
#endif
    uint64_t split = 0;
    std::vector<uint32_t> one = Picture(GPU_BANDS_ONE, &split);
    std::vector<uint32_t> two = Picture(GPU_BANDS_TWO, &split);
    ASSERT_EQ(split, 1u);
    ASSERT_EQ(one, two);
    int status = InChild([&] {
        std::vector<uint32_t> again = Picture(GPU_BANDS_TWO, &split);
        if (again != one) return 1;
        return split == 1 ? 0 : 2;
    });
    EXPECT_EQ(status, 0) << "1: another picture, 2: not split, 142: hung";
}

// With no room left for a thread's stack the worker cannot start: the call
// is drawn whole on the calling thread, and the process goes on.
TEST_F(BandWorkerTest, WorkerThatCannotStartLeavesTheCallToOneThread) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve their own address space";
#endif
    uint64_t split = 0;
    std::vector<uint32_t> one = Picture(GPU_BANDS_ONE, &split);
    int status = InChild([&] {
        // The address space as it is now, and one megabyte more: a thread's
        // stack (8 MB by default) no longer fits.
        long pages = 0;
        FILE* statm = fopen("/proc/self/statm", "r");
        if (statm == nullptr || fscanf(statm, "%ld", &pages) != 1) return 3;
        fclose(statm);
        rlim_t room = (rlim_t)pages * (rlim_t)sysconf(_SC_PAGESIZE) + (1 << 20);
        struct rlimit limit = {room, room};
        if (setrlimit(RLIMIT_AS, &limit) != 0) return 3;
        // The stacks of the parent's threads wait in the child for reuse
        // (the parent's band worker among them): idle threads take them all,
        // until a thread needs a new stack and cannot have one.
        int idle = 0;
        for (pthread_t thread; pthread_create(&thread, nullptr, [](void*) -> void* { pause(); return nullptr; },
                                              nullptr) == 0;) {
            if (++idle == 64) return 3;
        }
        std::vector<uint32_t> drawn = Picture(GPU_BANDS_TWO, &split);
        if (drawn != one) return 1;
        return split == 0 ? 0 : 2;
    });
    EXPECT_EQ(status, 0) << "1: another picture, 2: split, 3: no limit set, 134: aborted";
}

// Drawing a render-target texture into itself, each quad reading rows the
// other band writes: one thread draws it, the same picture every time.
TEST_F(BandWorkerTest, CallThatSamplesItsTargetIsNotSplit) {
    GpuTexture* target = nullptr;
    ASSERT_EQ(GpuDeviceCreateTexture(device_, 128, 96, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT,
                                     &target),
              D3D_OK);
    textures_.push_back(target);
    GpuSurface* surface = nullptr;
    ASSERT_EQ(GpuTextureGetSurfaceLevel(target, 0, &surface), D3D_OK);
    std::vector<uint32_t> pictures[2];
    for (int bands : {GPU_BANDS_ONE, GPU_BANDS_TWO}) {
        // Stripes of the texture into the target, then the target over itself.
        GpuSetDrawBands(GPU_BANDS_ONE);
        ASSERT_EQ(GpuDeviceSetRenderTarget(device_, 0, surface), D3D_OK);
        GpuDeviceClear(device_, 0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        GpuDeviceSetTexture(device_, 0, texture_);
        DrawTurnedQuads();
        GpuSetDrawBands(bands);
        GpuDeviceSetTexture(device_, 0, target);
        EXPECT_EQ(DrawTurnedQuads(0.5f), 0u);
        // The target seen on the back buffer, texel for pixel.
        GpuDeviceSetTexture(device_, 0, nullptr);
        ASSERT_EQ(GpuDeviceSetRenderTarget(device_, 0, back_), D3D_OK);
        GpuDeviceSetSamplerState(device_, 0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
        GpuDeviceSetSamplerState(device_, 0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
        DrawTexturedQuad(target, 0, 0, 128, 96);
        GpuDeviceSetSamplerState(device_, 0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        GpuDeviceSetSamplerState(device_, 0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        pictures[bands == GPU_BANDS_TWO] = Pixels();
    }
    GpuRelease(surface);
    EXPECT_EQ(pictures[0], pictures[1]);
}

// Held to one processor (as under taskset -c 0), bilinear calls are drawn on
// one thread; given two again, they are split again.
TEST_F(BandWorkerTest, SplitFollowsTheProcessorsTheThreadMayUse) {
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof(all), &all), 0);
    if (CPU_COUNT(&all) < 2) GTEST_SKIP() << "one processor: nothing is ever split";
    int first = 0;
    while (!CPU_ISSET(first, &all)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
    uint64_t split = 0;
    std::vector<uint32_t> held = Picture(GPU_BANDS_AUTO, &split);
    ASSERT_EQ(sched_setaffinity(0, sizeof(all), &all), 0);
    EXPECT_EQ(split, 0u);
    std::vector<uint32_t> free = Picture(GPU_BANDS_AUTO, &split);
    EXPECT_EQ(split, 1u);
    EXPECT_EQ(held, free);
}

}  // namespace

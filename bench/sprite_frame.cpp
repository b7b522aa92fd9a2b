// A game's frame of sprites, beside SDL's software renderer doing the same
// in the same run. Each frame clears the 640 x 480 screen, draws N 32 x 32
// pictures with an alpha ramp spread over it and presents without the
// vertical-blank wait: ours with DrawGraphicAt (or DrawGraphicQuad), the
// peer with SDL_RenderCopy (or SDL_RenderCopyEx) into a window of its own.
// The looks: alpha blending; the same with a tint; additive blending; and
// turned 30 degrees, scaled 1.5x and filtered bilinearly.
//
// Ours and the peer's frames alternate; each is timed in the process's
// processor time (every thread) and in wall time. cpu_ratio and wall_ratio
// are ours over the peer's. Goals: cpu_ratio at most 0.5 for 5000 alpha
// blended sprites, at most 0.7 for every other row. The last argument is
// how our drawing is split into bands: 0 the default (bilinear calls in two
// bands on two threads when there are two cores), 1 one thread for every
// call, 2 two bands for every call.
#include <SDL2/SDL.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "bench/frame_floor.h"
#include "bench/graphic_texels.h"
#include "framework/graphics/device_state.h"
#include "framework/graphics/graphic_draw.h"
#include "platform/gpu/gpu_internal.h"

namespace {

enum Look { LOOK_ALPHA, LOOK_TINT, LOOK_ADD, LOOK_TURNED };
const char* const kLookNames[] = {"alpha", "alpha, tinted", "additive", "turned 30, 1.5x, bilinear"};
const int kSize = 32;
const float kTurnedHalf = kSize * 1.5f / 2;

// Alpha falls from the top-left corner to the bottom-right one; the colors
// vary so that every channel takes part.
uint32_t RampTexel(int x, int y) {
    uint32_t alpha = 255 - (uint32_t)(x + y) * 255 / (2 * kSize - 2);
    return alpha << 24 | (uint32_t)(x * 8) << 16 | (uint32_t)(y * 8) << 8 | 0x80;
}

struct Peer {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
};

struct Sprites {
    int graphic = -1;
    Peer peer;
    std::vector<SDL_Point> places;   // top-left corners (centres when turned)
};

Sprites* Start() {
    static Sprites* sprites;
    if (sprites != nullptr) return sprites;
    StartFrameBenchmark();
    sprites = new Sprites;
    SetCreateGraphicColorBits(32);
    SetCreateGraphicAlphaChannel(1);
    sprites->graphic = CreateBlankGraphic(kSize, kSize, 0);
    if (sprites->graphic == -1) abort();
    FillTexels(sprites->graphic, RampTexel);
    Peer* peer = &sprites->peer;
    peer->window = SDL_CreateWindow("peer", 0, 0, 640, 480, SDL_WINDOW_SHOWN);
    if (peer->window == nullptr) abort();
    peer->renderer = SDL_CreateRenderer(peer->window, -1, SDL_RENDERER_SOFTWARE);
    if (peer->renderer == nullptr) abort();
    peer->texture = SDL_CreateTexture(peer->renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, kSize, kSize);
    if (peer->texture == nullptr) abort();
    std::vector<uint32_t> texels(kSize * kSize);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) texels[(size_t)(y * kSize + x)] = RampTexel(x, y);
    }
    SDL_UpdateTexture(peer->texture, nullptr, texels.data(), kSize * 4);
    // The same places for both, from a fixed seed.
    uint32_t seed = 2024;
    for (int i = 0; i < 5000; ++i) {
        seed = seed * 1664525u + 1013904223u;
        int x = (int)(seed >> 8) % (640 - kSize);
        seed = seed * 1664525u + 1013904223u;
        int y = (int)(seed >> 8) % (480 - kSize);
        sprites->places.push_back({x, y});
    }
    return sprites;
}

void SetOurLook(Look look) {
    SetBlendMode(look == LOOK_ADD ? ZV_BLEND_ADD : ZV_BLEND_NONE, 255);
    if (look == LOOK_TINT) {
        SetDrawTint(255, 160, 96);
    } else {
        SetDrawTint(255, 255, 255);
    }
    SetTextureFilterMode(look == LOOK_TURNED ? ZV_FILTER_BILINEAR : ZV_FILTER_NEAREST);
}

void SetPeerLook(const Peer* peer, Look look) {
    SDL_SetTextureBlendMode(peer->texture, look == LOOK_ADD ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND);
    if (look == LOOK_TINT) {
        SDL_SetTextureColorMod(peer->texture, 255, 160, 96);
    } else {
        SDL_SetTextureColorMod(peer->texture, 255, 255, 255);
    }
    SDL_SetTextureScaleMode(peer->texture, look == LOOK_TURNED ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
}

// The corners of a sprite centred on the point, turned by 30 degrees.
void TurnedCorners(SDL_Point centre, float* x, float* y) {
    const float c = std::cos(3.14159265f / 6), s = std::sin(3.14159265f / 6);
    const float dx[4] = {-kTurnedHalf, kTurnedHalf, -kTurnedHalf, kTurnedHalf};
    const float dy[4] = {-kTurnedHalf, -kTurnedHalf, kTurnedHalf, kTurnedHalf};
    for (int i = 0; i < 4; ++i) {
        x[i] = (float)centre.x + dx[i] * c - dy[i] * s;
        y[i] = (float)centre.y + dx[i] * s + dy[i] * c;
    }
}

// Turned sprites sit with their centres inside the screen by the corners' reach.
SDL_Point TurnedCentre(SDL_Point place) {
    return {34 + place.x * (640 - 68) / (640 - kSize), 34 + place.y * (480 - 68) / (480 - kSize)};
}

void OurFrame(const Sprites* sprites, Look look, int count) {
    ClearDrawTarget();
    for (int i = 0; i < count; ++i) {
        SDL_Point place = sprites->places[(size_t)i];
        if (look == LOOK_TURNED) {
            float x[4], y[4];
            TurnedCorners(TurnedCentre(place), x, y);
            DrawGraphicQuad(x[0], y[0], x[1], y[1], x[2], y[2], x[3], y[3], sprites->graphic, 1);
        } else {
            DrawGraphicAt(place.x, place.y, sprites->graphic, 1);
        }
    }
    PresentScreen();
}

void PeerFrame(const Peer* peer, const std::vector<SDL_Point>& places, Look look, int count) {
    SDL_SetRenderDrawColor(peer->renderer, 0, 0, 0, 255);
    SDL_RenderClear(peer->renderer);
    for (int i = 0; i < count; ++i) {
        SDL_Point place = places[(size_t)i];
        if (look == LOOK_TURNED) {
            SDL_Point centre = TurnedCentre(place);
            SDL_FRect to = {(float)centre.x - kTurnedHalf, (float)centre.y - kTurnedHalf, 2 * kTurnedHalf,
                            2 * kTurnedHalf};
            SDL_RenderCopyExF(peer->renderer, peer->texture, nullptr, &to, 30.0, nullptr, SDL_FLIP_NONE);
        } else {
            SDL_Rect to = {place.x, place.y, kSize, kSize};
            SDL_RenderCopy(peer->renderer, peer->texture, nullptr, &to);
        }
    }
    SDL_RenderPresent(peer->renderer);
}

double WallSeconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Processor and wall seconds of one call.
struct Spent {
    double cpu = 0, wall = 0;
};

template <typename F>
void Time(Spent* spent, F f) {
    double cpu = ProcessSeconds(), wall = WallSeconds();
    f();
    spent->cpu += ProcessSeconds() - cpu;
    spent->wall += WallSeconds() - wall;
}

void BM_SpritesAgainstSdlSoftware(benchmark::State& state) {
    Sprites* sprites = Start();
    Look look = (Look)state.range(0);
    int count = (int)state.range(1);
    GpuSetDrawBands((int)state.range(2));
    SetOurLook(look);
    SetPeerLook(&sprites->peer, look);
    Spent ours, peer;
    for (auto _ : state) {
        Spent frame;
        Time(&frame, [&] { OurFrame(sprites, look, count); });
        Time(&peer, [&] { PeerFrame(&sprites->peer, sprites->places, look, count); });
        state.SetIterationTime(frame.cpu);
        ours.cpu += frame.cpu;
        ours.wall += frame.wall;
    }
    double frames = (double)state.iterations();
    state.counters["ours_ms"] = 1e3 * ours.cpu / frames;
    state.counters["sdl_ms"] = 1e3 * peer.cpu / frames;
    state.counters["cpu_ratio"] = peer.cpu > 0 ? ours.cpu / peer.cpu : 0;
    state.counters["wall_ratio"] = peer.wall > 0 ? ours.wall / peer.wall : 0;
    state.SetLabel(kLookNames[look]);
    SetOurLook(LOOK_ALPHA);
    GpuSetDrawBands(GPU_BANDS_AUTO);
}

}  // namespace

BENCHMARK(BM_SpritesAgainstSdlSoftware)
    ->ArgsProduct({{LOOK_ALPHA, LOOK_TINT, LOOK_ADD, LOOK_TURNED}, {1000, 5000}, {GPU_BANDS_AUTO}})
    ->Args({LOOK_ALPHA, 5000, GPU_BANDS_TWO})
    ->Args({LOOK_TURNED, 5000, GPU_BANDS_ONE})
    ->Args({LOOK_TURNED, 5000, GPU_BANDS_TWO})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

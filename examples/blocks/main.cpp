// Zavik Blocks: a small block breaker on the framework. A title screen, a
// paddle moved with the arrow keys or the mouse, a ball, six rows of blocks,
// sparks that glow where a block breaks, sound effects, a looping tune, a
// score and three lives. Space starts the game and each ball (a click also
// launches it); Escape or closing the window ends the program.
//
// Each change of the game's state is also printed on standard output
// ("title", "play", "score N", "over N"), so that a script can follow a game.
#include <cmath>
#include <cstdio>

#include "sounds.h"
#include "zavik/zavik.h"

namespace {

const int kWidth = 640, kHeight = 480;
const int kColumns = 10, kRows = 6;
const int kBlockWidth = 60, kBlockHeight = 18, kBlocksLeft = 20, kBlocksTop = 60;
const int kPaddleWidth = 80, kPaddleHeight = 14, kPaddleY = 440;
const int kBallSize = 16;
const int kSparkCount = 64;

enum State { TITLE, PLAY, OVER };

struct Spark {
    float x, y, dx, dy;
    int life;  // frames left; 0 for a free slot
};

struct Graphics {
    int ball, paddle, spark, star;
    int titleFont;
};

struct Game {
    State state;
    int frame;
    bool blocks[kRows][kColumns];
    int blocksLeft;
    float paddleX;
    float ballX, ballY, ballDX, ballDY;
    bool ballHeld;  // on the paddle until Space
    int score, lives;
    Spark sparks[kSparkCount];
    int mouseX;     // where the mouse was last frame, -1 before it has been over the window
    int overFrame;  // when the game ended: Space waits a second before leaving the score
};

void Report(const char* what, int value) {
    if (value < 0) std::printf("%s\n", what);
    else std::printf("%s %d\n", what, value);
    std::fflush(stdout);
}

void HoldBall(Game* g) {
    g->ballHeld = true;
    g->ballX = g->paddleX + (kPaddleWidth - kBallSize) / 2.0f;
    g->ballY = kPaddleY - kBallSize;
}

void StartGame(Game* g, const GameSounds& sounds) {
    for (auto& row : g->blocks)
        for (bool& block : row) block = true;
    g->blocksLeft = kRows * kColumns;
    g->paddleX = (kWidth - kPaddleWidth) / 2.0f;
    g->score = 0;
    g->lives = 3;
    HoldBall(g);
    g->state = PLAY;
    StartSound(sounds.start, ZV_PLAY_BACK, 1);
    Report("play", -1);
}

void AddSparks(Game* g, float x, float y) {
    int added = 0;
    for (Spark& s : g->sparks) {
        if (s.life > 0) continue;
        float angle = (g->frame * 7 + added * 45) * 3.14159265f / 180;
        s = {x, y, 3 * std::cos(angle), 3 * std::sin(angle), 30};
        if (++added == 8) break;
    }
}

// Bounces the ball off the block it entered, if any; 1 when one broke.
int HitBlock(Game* g, const GameSounds& sounds) {
    float cx = g->ballX + kBallSize / 2.0f, cy = g->ballY + kBallSize / 2.0f;
    int column = int((cx - kBlocksLeft) / kBlockWidth), row = int((cy - kBlocksTop) / kBlockHeight);
    if (cx < kBlocksLeft || cy < kBlocksTop || column >= kColumns || row >= kRows) return 0;
    if (!g->blocks[row][column]) return 0;
    g->blocks[row][column] = false;
    g->blocksLeft -= 1;
    g->score += 10 * (kRows - row);
    // Entering from a side turns it round left to right, else up and down.
    float inX = cx - (kBlocksLeft + column * kBlockWidth), inY = cy - (kBlocksTop + row * kBlockHeight);
    float sideDepth = std::fmin(inX, kBlockWidth - inX), edgeDepth = std::fmin(inY, kBlockHeight - inY);
    if (sideDepth < edgeDepth) g->ballDX = -g->ballDX;
    else g->ballDY = -g->ballDY;
    AddSparks(g, cx, cy);
    StartSound(sounds.block, ZV_PLAY_BACK, 1);
    Report("score", g->score);
    return 1;
}

void UpdatePlay(Game* g, const GameSounds& sounds, bool spacePressed) {
    if (IsKeyDown(ZV_KEY_LEFT)) g->paddleX -= 7;
    if (IsKeyDown(ZV_KEY_RIGHT)) g->paddleX += 7;
    // The mouse moves the paddle too, whenever it moves: its x is in the
    // screen's coordinates, whatever size the window has.
    int mouseX = -1, mouseY = -1;
    if (GetMousePoint(&mouseX, &mouseY) == 0 && mouseX != g->mouseX) {
        if (g->mouseX != -1) g->paddleX = mouseX - kPaddleWidth / 2.0f;
        g->mouseX = mouseX;
    }
    g->paddleX = std::fmax(0, std::fmin(kWidth - kPaddleWidth, g->paddleX));
    if (g->ballHeld) {
        HoldBall(g);
        int clicks = GetMouseInputPressed();
        bool clicked = clicks > 0 && (clicks & ZV_MOUSE_INPUT_LEFT);
        if (!spacePressed && !clicked) return;
        g->ballHeld = false;
        g->ballDX = 3, g->ballDY = -4.5f;
        StartSound(sounds.paddle, ZV_PLAY_BACK, 1);
        return;
    }
    g->ballX += g->ballDX, g->ballY += g->ballDY;
    if (g->ballX < 0 || g->ballX > kWidth - kBallSize) {
        g->ballDX = -g->ballDX;
        g->ballX = std::fmax(0, std::fmin(kWidth - kBallSize, g->ballX));
    }
    if (g->ballY < 0) g->ballDY = std::fabs(g->ballDY);
    HitBlock(g, sounds);
    // The paddle sends the ball back, more to the side the further from its middle it lands.
    float middle = g->ballX + kBallSize / 2.0f - (g->paddleX + kPaddleWidth / 2.0f);
    if (g->ballDY > 0 && g->ballY + kBallSize >= kPaddleY && g->ballY + kBallSize <= kPaddleY + kPaddleHeight &&
        std::fabs(middle) <= (kPaddleWidth + kBallSize) / 2.0f) {
        g->ballDY = -std::fabs(g->ballDY);
        g->ballDX = middle / 8;
        StartSound(sounds.paddle, ZV_PLAY_BACK, 1);
    }
    if (g->blocksLeft == 0) {
        StartGame(g, sounds);  // a new wall, keeping nothing but the score
        return;
    }
    if (g->ballY > kHeight) {
        StartSound(sounds.lose, ZV_PLAY_BACK, 1);
        if (--g->lives > 0) {
            HoldBall(g);
        } else {
            g->state = OVER;
            g->overFrame = g->frame;
            Report("over", g->score);
        }
    }
}

void Update(Game* g, const GameSounds& sounds) {
    bool spacePressed = IsKeyPressed(ZV_KEY_SPACE) == 1;
    g->frame += 1;
    for (Spark& s : g->sparks) {
        if (s.life == 0) continue;
        s.x += s.dx, s.y += s.dy, s.dy += 0.15f, s.life -= 1;
    }
    if (g->state == PLAY) {
        UpdatePlay(g, sounds, spacePressed);
    } else if (spacePressed && (g->state == TITLE || g->frame - g->overFrame > 60)) {
        if (g->state == OVER) {
            g->state = TITLE;
            Report("title", -1);
        } else {
            StartGame(g, sounds);
        }
    }
}

// A graphic turned by an angle (radians) around its middle at (x, y).
void DrawTurned(float x, float y, float half, float angle, int graphic) {
    float c = std::cos(angle) * half, s = std::sin(angle) * half;
    DrawGraphicQuad(x - c + s, y - s - c, x + c + s, y + s - c, x - c - s, y - s + c, x + c - s, y + s + c, graphic, 1);
}

void DrawCentred(int y, const char* text, uint32_t color, int font) {
    // Each character of the edged title font is about 0.63 of its size wide.
    int width = 0;
    while (text[width] != '\0') ++width;
    DrawTextWithFont((kWidth - width * GetFontSize(font) * 63 / 100) / 2, y, text, color, font, MakeColor(0, 0, 0));
}

void DrawWorld(const Game& g, const Graphics& gfx) {
    static const int rowColors[kRows][3] = {{255, 80, 80},  {255, 160, 60}, {250, 220, 70},
                                            {90, 210, 90},  {70, 170, 255}, {170, 110, 255}};
    for (int row = 0; row < kRows; ++row) {
        uint32_t color = MakeColor(rowColors[row][0], rowColors[row][1], rowColors[row][2]);
        for (int column = 0; column < kColumns; ++column) {
            if (!g.blocks[row][column]) continue;
            int left = kBlocksLeft + column * kBlockWidth, top = kBlocksTop + row * kBlockHeight;
            DrawFilledBox(left + 1, top + 1, left + kBlockWidth - 1, top + kBlockHeight - 1, color);
        }
    }
    DrawGraphicAt(int(g.paddleX), kPaddleY, gfx.paddle, 1);
    DrawGraphicAt(int(g.ballX), int(g.ballY), gfx.ball, 1);
    // Sparks add light to what is under them, fading as they die.
    for (const Spark& s : g.sparks) {
        if (s.life == 0) continue;
        SetBlendMode(ZV_BLEND_ADD, s.life * 255 / 30);
        DrawGraphicAt(int(s.x) - 4, int(s.y) - 4, gfx.spark, 1);
    }
    SetBlendMode(ZV_BLEND_NONE, 255);
    DrawFormattedText(8, 8, MakeColor(255, 255, 255), "SCORE %06d", g.score);
    DrawFormattedText(kWidth - 96, 8, MakeColor(255, 255, 255), "LIVES %d", g.lives);
}

void Draw(const Game& g, const Graphics& gfx) {
    ClearDrawTarget();
    if (g.state == TITLE) {
        for (int i = 0; i < 6; ++i) {
            float angle = g.frame * 0.03f + i * 1.047f;
            DrawTurned(kWidth / 2 + 200 * std::cos(angle), 200 + 60 * std::sin(angle), 16, g.frame * 0.05f, gfx.star);
        }
        DrawCentred(160, "ZAVIK BLOCKS", MakeColor(255, 230, 120), gfx.titleFont);
        if ((g.frame / 20) % 4 != 3) DrawFormattedText(236, 320, MakeColor(255, 255, 255), "PRESS SPACE TO START");
        DrawFormattedText(176, 440, MakeColor(160, 160, 160), "ARROW KEYS OR MOUSE MOVE   ESC QUITS");
    } else {
        DrawWorld(g, gfx);
        if (g.state == PLAY && g.ballHeld) DrawFormattedText(220, 300, MakeColor(255, 255, 255), "SPACE LAUNCHES THE BALL");
        if (g.state == OVER) {
            DrawCentred(180, "GAME OVER", MakeColor(255, 90, 90), gfx.titleFont);
            DrawFormattedText(250, 260, MakeColor(255, 255, 255), "FINAL SCORE %d", g.score);
        }
    }
    PresentScreen();
}

int LoadGraphics(Graphics* gfx) {
    gfx->ball = LoadGraphicFile("assets/ball.png");
    gfx->paddle = LoadGraphicFile("assets/paddle.png");
    gfx->spark = LoadGraphicFile("assets/spark.png");
    gfx->star = LoadGraphicFile("assets/star.png");
    // 48 pixels, bold, antialiased with a 3-pixel edge.
    gfx->titleFont = CreateFontToHandle(nullptr, 48, 8, 3, -1, 3, 0, -1, -1);
    const int all[] = {gfx->ball, gfx->paddle, gfx->spark, gfx->star, gfx->titleFont};
    for (int handle : all)
        if (handle == -1) return -1;
    return 0;
}

}  // namespace

int main() {
    ChangeWindowMode(1);
    if (InitLibrary() == -1) return 1;
    SetDrawTarget(ZV_SCREEN_BACK);
    Graphics gfx;
    GameSounds sounds;
    if (LoadGraphics(&gfx) == -1 || LoadGameSounds(&sounds) == -1) {
        std::fprintf(stderr, "blocks: the game's pictures or sounds did not load (see Log.txt)\n");
        EndLibrary();
        return 1;
    }
    static Game game = {};
    game.state = TITLE;
    game.mouseX = -1;
    Report("title", -1);
    StartSound(sounds.music, ZV_PLAY_LOOP, 1);
    while (PumpMessages() == 0 && IsKeyDown(ZV_KEY_ESCAPE) == 0) {
        Update(&game, sounds);
        Draw(game, gfx);
    }
    EndLibrary();
    return 0;
}

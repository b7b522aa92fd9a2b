#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../codec/sound_files.h"
#include "archive_writer.h"
#include "framework/file/archive.h"
#include "test_support.h"

namespace {

// Runs zvsound (after a command prefix such as env); gives its exit code
// and standard output.
int Zvsound(const std::string& arguments, std::string* output, const std::string& prefix = "") {
    std::string command = prefix + zt::BuildDir() + "/tools/zvsound/zvsound " + arguments + " 2>stderr.txt";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return -1;
    char buffer[4096];
    size_t n;
    output->clear();
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output->append(buffer, n);
    int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class ZvsoundTest : public ::testing::Test {
protected:
    zt::ScopedTempDir dir_;
};

TEST_F(ZvsoundTest, InfoNamesTheReaderAndTheFormat) {
    sf::MakeSource("source.wav", 22050, 2, 16, "0.5");
    ASSERT_TRUE(sf::Run("sox -R source.wav -e ms-adpcm adpcm.wav"));
    ASSERT_TRUE(sf::Run("sox -R source.wav -b 8 -c 1 -r 11025 small.wav"));
    ASSERT_TRUE(sf::Run("oggenc -Q -o music.ogg source.wav"));
    std::string out;
    ASSERT_EQ(Zvsound("info adpcm.wav", &out), 0);
    int bytes = int(sf::SoxPcm("adpcm.wav").size());
    EXPECT_EQ(out, "reader: RIFF WAVE MS ADPCM\nchannels: 2\nrate: 22050\nbits: 16\nbytes: " + std::to_string(bytes) +
                       "\nmilliseconds: " + std::to_string(bytes * 1000LL / 88200) + "\n");
    ASSERT_EQ(Zvsound("info small.wav", &out), 0);
    EXPECT_EQ(out.substr(0, out.find("bytes")), "reader: RIFF WAVE PCM\nchannels: 1\nrate: 11025\nbits: 8\n");
    ASSERT_EQ(Zvsound("info music.ogg", &out), 0);
    EXPECT_EQ(out.substr(0, out.find("bytes")), "reader: Ogg Vorbis\nchannels: 2\nrate: 22050\nbits: 16\n");
}

TEST_F(ZvsoundTest, DecodeWritesThePcmOfTheBuffers) {
    sf::MakeSource("source.wav", 44100, 2, 16, "1");
    ASSERT_TRUE(sf::Run("sox -R source.wav -e ima-adpcm sound.wav"));
    std::string out;
    ASSERT_EQ(Zvsound("decode sound.wav out.wav", &out), 0);
    std::string wave = zt::ReadFileBytes("out.wav");
    std::string expected = sf::SoxPcm("sound.wav");
    std::string pcm = sf::FindChunk(wave, "data");
    // The stream converts whole blocks; sox also decodes a last part block.
    ASSERT_GT(pcm.size(), 0u);
    EXPECT_TRUE(expected.compare(0, pcm.size(), pcm) == 0);
    std::string format = sf::FindChunk(wave, "fmt ");
    EXPECT_EQ(format, std::string("\x01\x00\x02\x00\x44\xAC\x00\x00\x10\xB1\x02\x00\x04\x00\x10\x00", 16));
}

TEST_F(ZvsoundTest, ErrorsAreOneLineAndNonZero) {
    zt::WriteFileBytes("words.txt", "not a sound");
    std::string out;
    const std::pair<const char*, const char*> cases[] = {
        {"info missing.wav", "zvsound: cannot read missing.wav\n"},
        {"info words.txt", "zvsound: no reader takes words.txt\n"},
        {"decode words.txt out.wav", "zvsound: no reader takes words.txt\n"},
    };
    for (const auto& [arguments, message] : cases) {
        SCOPED_TRACE(arguments);
        EXPECT_EQ(Zvsound(arguments, &out), 1);
        EXPECT_EQ(out, "");
        EXPECT_EQ(zt::ReadFileBytes("stderr.txt"), message);
    }
}

// A running game holds its archive without sharing: a sound inside it cannot
// be read, and zvsound says who holds what instead of only "cannot read".
TEST_F(ZvsoundTest, SaysWhenAnotherProgramHoldsTheArchive) {
    sf::MakeSource("source.wav", 22050, 1, 16, "0.2");
    std::string wave = zt::ReadFileBytes("source.wav");
    PackEntry entry = {"hit.wav", 0, std::vector<unsigned char>(wave.begin(), wave.end()), 0, 0, 0};
    std::vector<unsigned char> image;
    std::string error;
    ASSERT_EQ(BuildArchive({entry}, DefaultPackOptions(), &image, &error), 0) << error;
    zt::WriteFileBytes("se.zva", std::string(image.begin(), image.end()));
    std::string out;
    ASSERT_EQ(Zvsound("info se/hit.wav", &out), 0) << zt::ReadFileBytes("stderr.txt");

    Archive held = {};
    ASSERT_EQ(OpenArchiveFile(&held, "se.zva", nullptr), 0);
    EXPECT_EQ(Zvsound("info se/hit.wav", &out), 1);
    EXPECT_EQ(zt::ReadFileBytes("stderr.txt"), "zvsound: cannot read se/hit.wav: " +
                                                   std::filesystem::current_path().string() + "/se.zva is held by another program (a running game?); close it "
                                                   "and try again\n");
    CloseArchive(&held);
}

// A sound that does not load is an error for every command, with the same
// reason: the sound of a truncated Ogg Vorbis file that holds its headers
// only is empty, two bytes of PCM fill no buffer.
TEST_F(ZvsoundTest, EveryCommandRefusesWhatDoesNotLoad) {
    sf::MakeSource("source.wav", 22050, 2, 16, "0.5");
    ASSERT_TRUE(sf::Run("oggenc -Q -o music.ogg source.wav"));
    std::string ogg = zt::ReadFileBytes("music.ogg");
    // The third page is the first with sound.
    size_t sound = ogg.find("OggS", ogg.find("OggS", 4) + 4);
    ASSERT_NE(sound, std::string::npos);
    zt::WriteFileBytes("cut.ogg", ogg.substr(0, sound));
    std::string format = sf::FindChunk(zt::ReadFileBytes("source.wav"), "fmt ");
    zt::WriteFileBytes("two.wav", sf::Riff(sf::Chunk("fmt ", format) + sf::Chunk("data", "ab")));
    const std::pair<const char*, const char*> files[] = {
        {"cut.ogg", "zvsound: the sound of cut.ogg is empty\n"},
        {"two.wav", "zvsound: the sound of two.wav is shorter than a sound buffer takes (2 bytes)\n"},
    };
    for (const auto& [file, message] : files) {
        for (const char* command : {"info ", "decode ", "play "}) {
            SCOPED_TRACE(std::string(command) + file);
            std::string out;
            std::string arguments = std::string(command) + file + (command[0] == 'd' ? " out.wav" : "");
            EXPECT_EQ(Zvsound(arguments, &out), 1);
            EXPECT_EQ(out, "");
            EXPECT_EQ(zt::ReadFileBytes("stderr.txt"), message);
            EXPECT_FALSE(zt::FileExists("out.wav"));
        }
    }
}

// Sends the request and waits for the child to end. ThreadSanitizer's
// runtime defers a signal's handler to a point of its own choosing, and can
// drop a signal that arrives while the process is starting a thread (a
// plain program that sets a flag in its handler, as zvsound does, lost 2 of
// 60 under it and none without). Under it alone the request is sent again
// every two seconds; elsewhere one request must do.
#if defined(__SANITIZE_THREAD__)
#define UNDER_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define UNDER_THREAD_SANITIZER 1
#endif
#endif
static pid_t SendUntilEnded(pid_t pid, int request, int* status) {
#if defined(UNDER_THREAD_SANITIZER)
    for (int sends = 0; sends < 15; ++sends) {
        kill(pid, request);
        for (int waits = 0; waits < 200; ++waits) {
            pid_t ended = waitpid(pid, status, WNOHANG);
            if (ended != 0) return ended;
            usleep(10000);
        }
    }
#else
    kill(pid, request);
#endif
    return waitpid(pid, status, 0);
}

// zvsound play ends on SIGTERM and on SIGINT while it plays, stopping the
// sound and ending the device, with the exit code a shell gives for the
// signal; it says when it plays.
TEST_F(ZvsoundTest, PlayEndsInOrderOnTerminationRequests) {
    ASSERT_TRUE(sf::Run("sox -R -n -r 22050 -c 1 -b 16 long.wav synth 60 sine 440"));
    std::string program = zt::BuildDir() + "/tools/zvsound/zvsound";
    for (int request : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(request);
        int lines[2];
        ASSERT_EQ(pipe(lines), 0);
        pid_t pid = fork();
        if (pid == 0) {
            dup2(lines[1], 1);
            close(lines[0]);
            close(lines[1]);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            execl(program.c_str(), "zvsound", "play", "long.wav", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(lines[1]);
        FILE* out = fdopen(lines[0], "r");
        char line[256] = "";
        EXPECT_NE(std::fgets(line, sizeof line, out), nullptr);
        EXPECT_STREQ(line, "playing: long.wav\n");
        int status = 0;
        ASSERT_EQ(SendUntilEnded(pid, request, &status), pid);
        std::fclose(out);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 128 + request);
    }
}

// play --volume --loop streams the file: what capture mode heard is the
// reference decode at the volume (6 dB down, 10^(-600/2000) of each
// sample), then on from the loop point after the end, until interrupted.
TEST_F(ZvsoundTest, PlayLoopsFromTheLoopPointAtTheVolume) {
    sf::MakeSource("source.wav", 44100, 2, 16, "0.5");
    ASSERT_TRUE(sf::Run("oggenc -Q -o music.ogg source.wav"));
    ASSERT_TRUE(sf::Run("oggdec -Q -R -o expected.raw music.ogg"));
    std::string raw = zt::ReadFileBytes("expected.raw");
    std::vector<int16_t> whole(raw.size() / 2);
    memcpy(whole.data(), raw.data(), whole.size() * 2);
    const size_t loopPoint = 5000;
    std::vector<int16_t> expected = whole;
    expected.insert(expected.end(), whole.begin() + 2 * loopPoint, whole.end());

    int lines[2];
    ASSERT_EQ(pipe(lines), 0);
    std::string program = zt::BuildDir() + "/tools/zvsound/zvsound";
    pid_t pid = fork();
    if (pid == 0) {
        dup2(lines[1], 1);
        close(lines[0]);
        close(lines[1]);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("ZAVIK_CAPTURE_DIR", "capture", 1);
        execl(program.c_str(), "zvsound", "play", "--volume", "-600", "--loop", "5000", "music.ogg",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(lines[1]);
    FILE* out = fdopen(lines[0], "r");
    char line[256] = "";
    EXPECT_NE(std::fgets(line, sizeof line, out), nullptr);
    EXPECT_STREQ(line, "playing: music.ogg\n");
    // Until the capture holds the file and one loop, and some more.
    size_t wanted = 44 + expected.size() * 2 + 4 * 44100;
    for (int waits = 0; waits < 1000 && zt::ReadFileBytes("capture/audio.wav").size() < wanted; ++waits) {
        usleep(5000);
    }
    int status = 0;
    ASSERT_EQ(SendUntilEnded(pid, SIGTERM, &status), pid);
    std::fclose(out);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);

    std::string bytes = zt::ReadFileBytes("capture/audio.wav");
    ASSERT_GE(bytes.size(), wanted);
    std::vector<int16_t> heard((bytes.size() - 44) / 2);
    memcpy(heard.data(), bytes.data() + 44, heard.size() * 2);
    size_t lead = 0, start = 0;
    while (lead < expected.size() && expected[lead] == 0) ++lead;
    while (start < heard.size() && heard[start] == 0) ++start;
    ASSERT_GE(start, lead);
    start -= lead;
    const double gain = std::pow(10.0, -600 / 2000.0);
    for (size_t i = 0; i < expected.size(); ++i) {
        ASSERT_NEAR(heard[start + i], expected[i] * gain, 1.0) << "frame " << i / 2 << " side " << i % 2;
    }
}

// Played from a shell that names no driver, on a machine without a sound
// card: the sound goes to the silent driver and nothing but zvsound's own
// words reaches standard error.
TEST_F(ZvsoundTest, PlayWithoutASoundCardKeepsStandardErrorClean) {
    if (access("/dev/snd", F_OK) == 0) GTEST_SKIP() << "this machine has a sound card";
    sf::MakeSource("short.wav", 22050, 1, 16, "0.2");
    std::string out;
    EXPECT_EQ(Zvsound("play short.wav", &out, "env -u SDL_AUDIODRIVER "), 0);
    std::string errors = zt::ReadFileBytes("stderr.txt");
    EXPECT_EQ(errors.find("ALSA lib"), std::string::npos) << errors;
    EXPECT_TRUE(errors.empty() || errors.rfind("zvsound: no sound output could be opened (", 0) == 0) << errors;
}

// The sound plays on silently when no output opens, and zvsound says why
// in one line, since it keeps no log.
TEST_F(ZvsoundTest, PlayThatFallsBackToSilenceSaysSo) {
    sf::MakeSource("short.wav", 22050, 1, 16, "0.2");
    std::string out;
    EXPECT_EQ(Zvsound("play short.wav", &out, "SDL_AUDIODRIVER=nosuchdriver "), 0);
    // The reason in brackets is SDL's own text.
    std::string line = zt::ReadFileBytes("stderr.txt");
    EXPECT_EQ(line.rfind("zvsound: no sound output could be opened (", 0), 0u) << line;
    EXPECT_TRUE(line.ends_with("); playing silently\n")) << line;
    EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
    EXPECT_EQ(Zvsound("play short.wav", &out), 0);
    EXPECT_EQ(zt::ReadFileBytes("stderr.txt"), "") << "the dummy driver was asked for";
}

// --help answers on standard output with success; wrong arguments get what
// is wrong and the same text on standard error and code 2, apart from a file
// that fails.
TEST_F(ZvsoundTest, HelpSucceedsAndWrongArgumentsAreUsageErrors) {
    std::string out;
    for (const char* help : {"--help", "-h"}) {
        SCOPED_TRACE(help);
        EXPECT_EQ(Zvsound(help, &out), 0);
        EXPECT_EQ(out.rfind("usage: zvsound info FILE", 0), 0u) << out;
        EXPECT_NE(out.find("zvsound play FILE"), std::string::npos) << out;
        for (const char* option : {"--volume V", "--loop N", "--stream"}) {
            EXPECT_NE(out.find(option), std::string::npos) << option;
        }
        EXPECT_EQ(zt::ReadFileBytes("stderr.txt"), "");
    }
    // What is wrong is said in a line of its own before the usage; no
    // arguments at all get the usage alone.
    const struct {
        const char* arguments;
        const char* message;
    } wrong[] = {
        {"", ""},
        {"frobnicate", "zvsound: unknown command \"frobnicate\"\n"},
        {"info", "zvsound: info takes one FILE\n"},
        {"decode only.wav", "zvsound: decode takes FILE and OUT.wav\n"},
        {"info a.wav b.wav", "zvsound: info takes one FILE\n"},
        {"--help more", "zvsound: --help takes nothing else\n"},
        {"play", "zvsound: play needs a FILE after the options\n"},
        {"play --volume 1 a.wav", "zvsound: --volume takes a whole number from -10000 to 0, not 1\n"},
        {"play --volume abc a.wav", "zvsound: --volume takes a whole number from -10000 to 0, not abc\n"},
        {"play --loop -1 a.wav", "zvsound: --loop takes a whole number from 0 to 2147483647, not -1\n"},
        {"play --volume a.wav", "zvsound: --volume needs a value before FILE\n"},
        {"play --fast a.wav", "zvsound: unknown option --fast\n"},
        {"play a.wav b.wav", "zvsound: play takes one FILE, after the options\n"},
        {"play --stream", "zvsound: play needs a FILE after the options\n"},
    };
    for (const auto& w : wrong) {
        SCOPED_TRACE(w.arguments);
        EXPECT_EQ(Zvsound(w.arguments, &out), 2);
        EXPECT_EQ(out, "");
        std::string err = zt::ReadFileBytes("stderr.txt");
        EXPECT_EQ(err.substr(0, std::strlen(w.message)), w.message);
        EXPECT_EQ(err.find("usage: zvsound info FILE"), std::strlen(w.message)) << err;
    }
}

}  // namespace

// Capture mode: pictures shown in a window and the mixed sound written to
// files, so that a program's screens and sound can be checked without a
// display or a speaker. It is switched on by the environment:
//   ZAVIK_CAPTURE_DIR    directory for the files (created when missing);
//                        capture is off when unset or empty
//   ZAVIK_CAPTURE_EVERY  write every Nth shown picture (default 1)
// Pictures go to DIR/frame-NNNNNN.png, NNNNNN counting every picture shown
// from 1, each file complete once it has its name. The mix goes to
// DIR/audio.wav, a new DIR/audio-K.wav starting whenever the output format
// changes; the WAVE header stays valid after every block.
// Threads: CaptureFrame from the thread that presents; CaptureAudio and
// CaptureAudioEnd from one thread at a time (the audio callback, then the
// thread that stops the output once the callback no longer runs). A failure
// is reported once on standard error and ends that half of the capture.
#pragma once

#include <cstddef>
#include <cstdint>

// 1 when pictures are captured (the environment is read on the first call).
int CaptureFramesOn(void);
// One shown picture: rows of X8R8G8B8 pixels (bytes B, G, R, X).
void CaptureFrame(int width, int height, int pitch, const uint8_t* pixels);
// One block of the mix, little-endian PCM of the given format.
void CaptureAudio(uint32_t rate, uint16_t channels, uint16_t bits, const void* bytes, size_t size);
// Closes the WAVE file; the next block starts a new one.
void CaptureAudioEnd(void);
// Closes the WAVE file and forgets the environment and the counts, so that
// the next call reads the environment again and numbers from 1: for a
// process that makes several captures one after the other (a test program).
void CaptureRestart(void);

// The writers, usable on their own. 0 on success, -1 on failure.
// An RGB PNG of X8R8G8B8 rows.
int CaptureWritePng(const char* path, int width, int height, int pitch, const uint8_t* pixels);

// Playing a sound file (RIFF WAVE, PCM or float samples) through ALSA, which is loaded on the
// first sound so that programs that never play one do not load it.
//
// One sound plays at a time, as on the desktops scripts were first written for: a new sound stops
// the one playing unless it asks not to (PlayNoStop).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace KySound {

// Flags of play().
constexpr uint32_t PlayAsync = 0x1;   // return once the sound has started
constexpr uint32_t PlayLoop = 0x8;    // with PlayAsync: repeat until another sound or stop()
constexpr uint32_t PlayNoStop = 0x10; // do not stop a sound that is playing: give false instead

// The samples of a WAVE file: where they are in the file and how to play them.
struct WaveFormat {
    enum class Sample { Unsigned8, Signed16, Signed24, Signed32, Float32, Float64 };
    Sample sample = Sample::Signed16;
    uint16_t channels = 0;
    uint32_t rate = 0;
    uint16_t frameBytes = 0;  // bytes of one sample of every channel
    size_t dataOffset = 0;
    size_t dataBytes = 0;     // whole frames only, within the file
};

// Reads a WAVE file's header; false for anything this player cannot play (not RIFF/WAVE, no "fmt "
// or "data" chunk, compressed samples, a frame size that does not match, no whole frame).
bool parseWave(const std::string& bytes, WaveFormat& format);

// Plays the file; true when it played (or, with PlayAsync, started). False when the file cannot be
// read or played, no sound device answers, or PlayNoStop found a sound playing.
bool play(const char16_t* path, uint32_t flags);
// Stops the sound playing, if any, and waits until it has stopped.
void stop();
// True while a started sound is still playing.
bool isPlaying();
// How many times the sound playing (or played last) has been written out whole: a loop counts
// each of its rounds.
uint64_t roundsPlayed();
// The ALSA device sounds go to ("default" unless set; tests use "null").
void setDevice(const std::string& name);

}  // namespace KySound

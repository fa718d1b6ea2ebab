// Sound files: which WAVE headers the player takes (a table of headers built byte by byte), and
// playing through ALSA's "null" device, which needs no sound card: a short sound plays through, a
// looping one plays until stopped or replaced, and "do not stop" leaves a playing sound alone.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "KySound.h"
#include "KyWide.h"

namespace {

namespace fs = std::filesystem;

void put16(std::string& b, unsigned v)
{
    b += static_cast<char>(v & 0xFF);
    b += static_cast<char>((v >> 8) & 0xFF);
}

void put32(std::string& b, unsigned v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

struct Header {
    unsigned tag = 1, channels = 2, rate = 8000, bits = 16;
    int blockAlign = -1;     // -1: channels * bits / 8
    unsigned dataBytes = 400;
    bool extensible = false;
    bool listChunkFirst = false;  // an odd-sized chunk before "fmt ", padded to even
    bool noData = false;
};

std::string wave(const Header& h)
{
    std::string body = "WAVE";
    if (h.listChunkFirst) {
        body += "LIST";
        put32(body, 3);
        body += "abc";
        body += '\0';
    }
    body += "fmt ";
    put32(body, h.extensible ? 40 : 16);
    put16(body, h.extensible ? 0xFFFE : h.tag);
    put16(body, h.channels);
    put32(body, h.rate);
    const unsigned align = h.blockAlign < 0 ? h.channels * h.bits / 8 : static_cast<unsigned>(h.blockAlign);
    put32(body, h.rate * align);
    put16(body, align);
    put16(body, h.bits);
    if (h.extensible) {
        put16(body, 22);
        put16(body, h.bits);
        put32(body, 3);
        put16(body, h.tag);  // the sub-format's first two bytes
        body += std::string(14, '\0');
    }
    if (!h.noData) {
        body += "data";
        put32(body, h.dataBytes);
        body += std::string(h.dataBytes, '\x10');
    }
    std::string file = "RIFF";
    put32(file, static_cast<unsigned>(body.size()));
    return file + body;
}

struct WaveCase {
    const char* name;
    Header header;
    bool plays;
    size_t frameBytes;
};

class WaveHeaders : public ::testing::TestWithParam<WaveCase> {};

TEST_P(WaveHeaders, AreTakenOrRefused)
{
    const WaveCase& c = GetParam();
    KySound::WaveFormat format;
    EXPECT_EQ(KySound::parseWave(wave(c.header), format), c.plays) << c.name;
    if (c.plays) {
        EXPECT_EQ(format.frameBytes, c.frameBytes) << c.name;
        EXPECT_EQ(format.dataBytes % format.frameBytes, 0u) << c.name;
        EXPECT_LE(format.dataOffset + format.dataBytes, wave(c.header).size()) << c.name;
    }
}

Header with(void (*change)(Header&))
{
    Header h;
    change(h);
    return h;
}

INSTANTIATE_TEST_SUITE_P(
    Table, WaveHeaders,
    ::testing::Values(
        WaveCase{"16-bit stereo", Header{}, true, 4},
        WaveCase{"8-bit mono", with([](Header& h) { h.channels = 1, h.bits = 8; }), true, 1},
        WaveCase{"24-bit", with([](Header& h) { h.bits = 24; }), true, 6},
        WaveCase{"float", with([](Header& h) { h.tag = 3, h.bits = 32; }), true, 8},
        WaveCase{"extensible PCM", with([](Header& h) { h.extensible = true; }), true, 4},
        WaveCase{"padded chunk before fmt", with([](Header& h) { h.listChunkFirst = true; }), true, 4},
        WaveCase{"half a frame at the end", with([](Header& h) { h.dataBytes = 402; }), true, 4},
        WaveCase{"compressed (ADPCM)", with([](Header& h) { h.tag = 2, h.bits = 4; }), false, 0},
        WaveCase{"extensible ADPCM", with([](Header& h) { h.extensible = true, h.tag = 2; }), false, 0},
        WaveCase{"block size that does not match", with([](Header& h) { h.blockAlign = 3; }), false, 0},
        WaveCase{"no channels", with([](Header& h) { h.channels = 0; }), false, 0},
        WaveCase{"no data chunk", with([](Header& h) { h.noData = true; }), false, 0},
        WaveCase{"not one whole frame", with([](Header& h) { h.dataBytes = 3; }), false, 0}));

TEST(WaveFiles, OtherBytesAreRefused)
{
    KySound::WaveFormat format;
    for (const std::string& bytes : {std::string(), std::string("RIFF"), std::string("RIFF\x04\0\0\0AVI ", 12),
                                    std::string("ID3\x03 some mp3"), wave(Header{}).substr(0, 30)})
        EXPECT_FALSE(KySound::parseWave(bytes, format)) << bytes.size();
}

class SoundPlayback : public ::testing::Test {
protected:
    void SetUp() override
    {
        KySound::setDevice("null");
        dir = fs::temp_directory_path() / ("kysound-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        Header h;
        h.rate = 8000;
        h.dataBytes = 8000 * 4 / 10;  // a tenth of a second
        write("short.wav", wave(h));
        write("bad.wav", "RIFF\x10\0\0\0WAVEjunk");
        // Playing needs ALSA with its "null" device; a system without ALSA's library skips.
        if (!KySound::play(path("short.wav").c_str(), 0)) GTEST_SKIP() << "ALSA's null device cannot play here";
    }
    void TearDown() override
    {
        KySound::stop();
        KySound::setDevice("");
        fs::remove_all(dir);
    }
    void write(const std::string& name, const std::string& bytes) { std::ofstream(dir / name, std::ios::binary) << bytes; }
    std::u16string path(const std::string& name) const { return KyWide::fromUtf8((dir / name).string()); }
    fs::path dir;
};

TEST_F(SoundPlayback, LoopsUntilStoppedAndNoStopLeavesAPlayingSoundAlone)
{
    const std::u16string sound = path("short.wav");
    ASSERT_TRUE(KySound::play(sound.c_str(), KySound::PlayAsync | KySound::PlayLoop));
    // Looping past the sound's own length: a second round starts (ten seconds for a tenth of a second
    // is a hang guard).
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (KySound::roundsPlayed() < 2 && std::chrono::steady_clock::now() < guard) std::this_thread::yield();
    EXPECT_GE(KySound::roundsPlayed(), 2u);
    EXPECT_TRUE(KySound::isPlaying());
    EXPECT_FALSE(KySound::play(sound.c_str(), KySound::PlayNoStop));
    EXPECT_TRUE(KySound::isPlaying());
    // A new sound replaces the loop and plays through.
    EXPECT_TRUE(KySound::play(sound.c_str(), 0));
    EXPECT_FALSE(KySound::isPlaying());
    ASSERT_TRUE(KySound::play(sound.c_str(), KySound::PlayAsync | KySound::PlayLoop));
    // Stop ends the endless loop (a stop that waited for its end would not return).
    KySound::stop();
    EXPECT_FALSE(KySound::isPlaying());
}

TEST_F(SoundPlayback, WhatCannotBePlayedGivesFalse)
{
    ASSERT_EQ(::mkfifo((dir / "pipe.wav").c_str(), 0600), 0);
    for (const std::u16string& file : {path("bad.wav"), path("missing.wav"), path("pipe.wav"), std::u16string()})
        EXPECT_FALSE(KySound::play(file.c_str(), 0)) << KyWide::toUtf8(file);
    KySound::setDevice("no-such-device-for-this-test");
    EXPECT_FALSE(KySound::play(path("short.wav").c_str(), 0));
}

}  // namespace

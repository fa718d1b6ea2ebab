/*
 * Plays WAVE files through ALSA, on the caller's thread or on a background thread. play checks and
 * reads the file, has parseWave find the format and the samples, ends the earlier sound, opens the
 * device and hands everything to playOn, which writes the samples in small chunks. The ALSA
 * functions are bound at run time, and play answers false when they are not to be had. The one
 * Player is shared by all callers: its mutex puts starts and stops in order, and raising its
 * generation number tells a running playOn to quit at its next check.
 */
#include "KySound.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "KyDynLib.h"
#include "KyFile.h"
#include "KyFileTarget.h"
#include "KyPath.h"

namespace {

// Sound files are short; a larger file is not read whole into memory.
constexpr size_t MaxSoundFileBytes = 64u << 20;
// The device's buffer: short, so stop() and a new sound cut in quickly.
constexpr unsigned int LatencyMicroseconds = 200000;

// The types come from the ALSA header, so calls through these pointers are checked like direct
// ones.
struct Alsa {
    decltype(&snd_pcm_open) open;
    decltype(&snd_pcm_set_params) setParams;
    decltype(&snd_pcm_writei) writei;
    decltype(&snd_pcm_recover) recover;
    decltype(&snd_pcm_drain) drain;
    decltype(&snd_pcm_drop) drop;
    decltype(&snd_pcm_close) close;
    decltype(&snd_lib_error_set_handler) setErrorHandler;
};

// ALSA reports a missing card on standard error by itself; the caller gets false instead.
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

KyLazyTable<Alsa>& alsaLibrary()
{
    static KyLazyTable<Alsa> library("libasound.so.2", [](KyLazyLib& lib, Alsa& api) {
        const bool ok = KY_LAZY_BIND(lib, api.open, snd_pcm_open) && KY_LAZY_BIND(lib, api.setParams, snd_pcm_set_params)
                        && KY_LAZY_BIND(lib, api.writei, snd_pcm_writei)
                        && KY_LAZY_BIND(lib, api.recover, snd_pcm_recover)
                        && KY_LAZY_BIND(lib, api.drain, snd_pcm_drain) && KY_LAZY_BIND(lib, api.drop, snd_pcm_drop)
                        && KY_LAZY_BIND(lib, api.close, snd_pcm_close)
                        && KY_LAZY_BIND(lib, api.setErrorHandler, snd_lib_error_set_handler);
        // The chain above stops at the first function that cannot be bound, so the handler may be
        // called only when all succeeded.
        if (ok) api.setErrorHandler(quietAlsa);
        return ok;
    });
    return library;
}

// bytes is the whole file with its headers, and format.dataOffset points into it, so the two
// belong together.
struct Sound {
    std::string bytes;
    KySound::WaveFormat format;
};

// Who plays: a generation number per sound, so that stop() and a newer sound end an older one
// whichever thread it plays on.
struct Player {
    Player() { alsaLibrary().get(); }  // made first, so the library outlives the player at exit
    ~Player() { stopAndJoin(); }
    // The number is raised before the join; otherwise the join would wait for a looping sound for
    // ever. play and stop call this with starting held, so two threads never join the same thread.
    // A sound on a caller's own thread is told to end but not waited for.
    void stopAndJoin()
    {
        ++generation;
        if (thread.joinable()) thread.join();
    }
    std::mutex starting;           // one start at a time
    std::thread thread;            // the sound started with PlayAsync
    std::atomic<uint64_t> generation{0};
    // play raises it before the sound starts and playOn lowers it as its last step. It can pass 1
    // for a moment while a sound on a caller's thread is being replaced.
    std::atomic<int> active{0};
    std::atomic<uint64_t> rounds{0};   // of the sound playing or played last
    std::string device = "default";
};

Player& player()
{
    static Player instance;
    return instance;
}

// The bytes go through unsigned char because a plain char may be negative and would spoil the
// upper bits. Bytes 44 AC (hex) give 0xAC44, which is 44100. The caller makes sure that both bytes
// exist.
uint16_t le16(const std::string& b, size_t at)
{
    return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

uint32_t le32(const std::string& b, size_t at)
{
    return static_cast<uint32_t>(le16(b, at)) | static_cast<uint32_t>(le16(b, at + 2)) << 16;
}

snd_pcm_format_t alsaFormat(KySound::WaveFormat::Sample sample)
{
    using S = KySound::WaveFormat::Sample;
    switch (sample) {
    case S::Unsigned8: return SND_PCM_FORMAT_U8;
    case S::Signed16: return SND_PCM_FORMAT_S16_LE;
    // The packed form with three bytes a sample, which agrees with the bits / 8 used for the frame
    // size.
    case S::Signed24: return SND_PCM_FORMAT_S24_3LE;
    case S::Signed32: return SND_PCM_FORMAT_S32_LE;
    case S::Float32: return SND_PCM_FORMAT_FLOAT_LE;
    case S::Float64: return SND_PCM_FORMAT_FLOAT64_LE;
    }
    return SND_PCM_FORMAT_UNKNOWN;
}

snd_pcm_t* openDevice(const Alsa& alsa, const std::string& device, const KySound::WaveFormat& format)
{
    snd_pcm_t* pcm = nullptr;
    if (alsa.open(&pcm, device.c_str(), SND_PCM_STREAM_PLAYBACK, 0) < 0) return nullptr;
    // The 1 allows ALSA to resample when the device lacks the file's rate.
    if (alsa.setParams(pcm, alsaFormat(format.sample), SND_PCM_ACCESS_RW_INTERLEAVED, format.channels, format.rate,
                       1, LatencyMicroseconds) < 0) {
        alsa.close(pcm);
        return nullptr;
    }
    return pcm;
}

// Takes over the open device and closes it at the end. The shared pointer is held by value, so the
// samples live as long as they are being played.
void playOn(const Alsa& alsa, snd_pcm_t* pcm, std::shared_ptr<const Sound> sound, bool loop, uint64_t generation)
{
    Player& p = player();
    const KySound::WaveFormat& f = sound->format;
    const char* samples = sound->bytes.data() + f.dataOffset;
    const snd_pcm_uframes_t frames = f.dataBytes / f.frameBytes;
    // A twentieth of a second, 2205 frames at 44100 Hz. The generation is checked between chunks,
    // so smaller chunks make a stop take effect sooner.
    const snd_pcm_uframes_t chunk = std::max<snd_pcm_uframes_t>(f.rate / 20, 1);
    bool failed = false;
    p.rounds = 0;
    do {
        snd_pcm_uframes_t at = 0;
        while (at < frames && !failed && p.generation == generation) {
            snd_pcm_sframes_t written = alsa.writei(pcm, samples + at * f.frameBytes, std::min(chunk, frames - at));
            // recover answers 0 when it has put the device right, for instance after an underrun;
            // at then stays where it is and the same chunk is written again. A negative answer
            // ends the sound.
            if (written < 0) written = alsa.recover(pcm, static_cast<int>(written), 1);
            if (written < 0)
                failed = true;
            else
                at += static_cast<snd_pcm_uframes_t>(written);
        }
        if (at >= frames) ++p.rounds;
    } while (loop && !failed && p.generation == generation);
    // drop throws away what is still buffered, so a stopped sound falls silent at once; drain
    // waits until the buffer has been played.
    if (failed || p.generation != generation)
        alsa.drop(pcm);
    else
        alsa.drain(pcm);
    alsa.close(pcm);
    --p.active;
}

}  // namespace

namespace KySound {

// Walks the chunks up to the first "data" chunk, so "fmt " has to come before it. When the answer
// is false, format may be partly filled.
bool parseWave(const std::string& bytes, WaveFormat& format)
{
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) return false;
    bool haveFormat = false, haveData = false;
    uint16_t tag = 0, bits = 0, blockAlign = 0;
    for (size_t at = 12; at + 8 <= bytes.size() && !haveData;) {
        const std::string id = bytes.substr(at, 4);
        const size_t size = le32(bytes, at + 4);
        const size_t body = at + 8;
        // The size a chunk claims may exceed what the file holds, so a file cut short plays as far
        // as it goes. The loop condition keeps body within the file, so the subtraction cannot
        // wrap.
        const size_t available = std::min(size, bytes.size() - body);
        if (id == "fmt ") {
            if (available < 16) return false;
            tag = le16(bytes, body);
            format.channels = le16(bytes, body + 2);
            format.rate = le32(bytes, body + 4);
            blockAlign = le16(bytes, body + 12);
            bits = le16(bytes, body + 14);
            // WAVE_FORMAT_EXTENSIBLE names the real format in its sub-format's first two bytes.
            if (tag == 0xFFFE) {
                if (available < 26) return false;
                tag = le16(bytes, body + 24);
            }
            haveFormat = true;
        } else if (id == "data") {
            format.dataOffset = body;
            format.dataBytes = available;
            haveData = true;
        }
        // A chunk of 5 bytes with its body at 20 puts the next one at 26.
        at = body + size + (size & 1);  // chunks are padded to an even size
        if (at < body) break;           // a size that wraps around
    }
    if (!haveFormat || !haveData) return false;
    using S = WaveFormat::Sample;
    constexpr uint16_t Pcm = 1, Float = 3;
    if (tag == Pcm && bits == 8)
        format.sample = S::Unsigned8;
    else if (tag == Pcm && bits == 16)
        format.sample = S::Signed16;
    else if (tag == Pcm && bits == 24)
        format.sample = S::Signed24;
    else if (tag == Pcm && bits == 32)
        format.sample = S::Signed32;
    else if (tag == Float && bits == 32)
        format.sample = S::Float32;
    else if (tag == Float && bits == 64)
        format.sample = S::Float64;
    else
        return false;
    // At least one channel keeps the frame size above 0 for the remainder below, and at most 32
    // channels of 8 bytes make 256, which fits its 16 bits.
    if (format.channels < 1 || format.channels > 32 || format.rate < 1000 || format.rate > 768000) return false;
    format.frameBytes = static_cast<uint16_t>(format.channels * (bits / 8));
    // Two channels of 16 bits must give 4. A file that pads its samples to a larger frame is
    // refused.
    if (blockAlign != format.frameBytes) return false;
    // Cuts off an incomplete last frame: 1003 bytes in frames of 4 become 1000.
    format.dataBytes -= format.dataBytes % format.frameBytes;
    return format.dataBytes > 0;
}

bool play(const char16_t* path, uint32_t flags)
{
    if (!path || !*path) return false;
    // Only a regular file: reading a pipe without a writer would hold the caller for ever.
    if (KyPath::fileKind(path) != KyFileTarget::Kind::Regular) return false;
    auto sound = std::make_shared<Sound>();
    uint64_t size = 0;
    // The size is tested before reading so that a larger file is refused, not played in part.
    if (!KyFile::getFileSize(path, size) || size > MaxSoundFileBytes) return false;
    if (!KyFile::readPrefix(path, u"rb", MaxSoundFileBytes, sound->bytes)) return false;
    if (!parseWave(sound->bytes, sound->format)) return false;

    // The file has passed its checks by now, so a missing or unusable one leaves the present sound
    // playing.
    Player& p = player();
    const Alsa* alsa = alsaLibrary().get();
    if (!alsa) return false;
    std::unique_lock start(p.starting);
    if ((flags & PlayNoStop) && p.active > 0) return false;
    // Has to come before the new thread is assigned: assigning to a std::thread that is still
    // joinable ends the program.
    p.stopAndJoin();
    snd_pcm_t* pcm = openDevice(*alsa, p.device, sound->format);
    if (!pcm) return false;
    // Read while starting is still held, so it is this sound's own number; a stop or a newer sound
    // will change it.
    const uint64_t generation = p.generation;
    ++p.active;
    if (flags & PlayAsync) {
        p.thread = std::thread(playOn, std::cref(*alsa), pcm, std::move(sound), (flags & PlayLoop) != 0, generation);
        return true;
    }
    // Released before playing, or stop() would wait until the sound had ended by itself. Looping
    // is left off here, as it would hold the caller until another thread stopped it.
    start.unlock();
    playOn(*alsa, pcm, std::move(sound), false, generation);
    return true;
}

void stop()
{
    Player& p = player();
    std::lock_guard start(p.starting);
    p.stopAndJoin();
}

bool isPlaying()
{
    return player().active > 0;
}

uint64_t roundsPlayed()
{
    return player().rounds;
}

// Takes the same mutex as play, which reads the name while opening the device. A sound already
// playing stays on its device.
void setDevice(const std::string& name)
{
    Player& p = player();
    std::lock_guard start(p.starting);
    p.device = name.empty() ? "default" : name;
}

}  // namespace KySound

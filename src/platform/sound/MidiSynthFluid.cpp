/*
 * Plays standard MIDI files through FluidSynth, and checks and measures such files without it.
 * MidiCreateSynthFluid silences the library's log and opens a synthesizer with a sound font before
 * any load or play. A load validates the bytes with MidiIsStandardFile and keeps a copy, with its
 * length in seconds from MidiFileSeconds. Each play builds a new player over that copy, and Stop
 * deletes the player but keeps its tick. Render pulls float blocks from the synthesizer, which
 * advances the player because its timing follows the rendered samples, and converts them to 16-bit
 * samples. MidiFindSoundFont picks a sound font file in a folder.
 */
#include "platform/sound/MidiSynthFluid.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

namespace
{
// FluidSynth writes its messages to the console; the music reports its own
// failures, so the library stays quiet.
void SilenceFluidLog()
{
    // The log functions belong to the whole library, so setting them once for each level from
    // FLUID_PANIC upward covers every synthesizer.
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level)
                           fluid_set_log_function(level, nullptr, nullptr);
                   });
}

// Big-endian, as the file's header fields and chunk lengths are: the bytes 00 00 01 E0 give 480.
uint32_t ReadBe32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

uint16_t ReadBe16(const uint8_t* p)
{
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

// Sets the error only when one was asked for, and answers false so a failing check returns in one
// line.
bool Fail(std::string* error, const char* text)
{
    if (error)
        *error = text;
    return false;
}

class CMidiSynthFluid final : public IMidiSynth
{
public:
    ~CMidiSynthFluid() override
    {
        // Freed in the reverse order of making: the player runs on the synthesizer, which was made
        // from the settings.
        if (m_Player)
        {
            fluid_player_stop(m_Player);
            delete_fluid_player(m_Player);
        }
        if (m_Synth)
            delete_fluid_synth(m_Synth);
        if (m_Settings)
            delete_fluid_settings(m_Settings);
    }

    bool Open(const char* soundFontPath, std::string* error)
    {
        m_Settings = new_fluid_settings();
        if (!m_Settings)
            return Fail(error, "Unable to make the synthesizer's settings");
        fluid_settings_setnum(m_Settings, "synth.sample-rate", SampleRate);
        fluid_settings_setint(m_Settings, "synth.midi-channels", MidiChannels);
        // audio-channels counts stereo pairs, so 1 gives the single left and right pair that
        // RenderChunk reads.
        fluid_settings_setint(m_Settings, "synth.audio-channels", 1);
        fluid_settings_setint(m_Settings, "synth.cpu-cores", 1);
        fluid_settings_setint(m_Settings, "synth.lock-memory", 0);
        // With the sample timing source the player advances with the samples rendered rather than
        // the wall clock, so the music moves only as Render is called.
        fluid_settings_setstr(m_Settings, "player.timing-source", "sample");
        fluid_settings_setint(m_Settings, "player.reset-synth", 1);
        m_Synth = new_fluid_synth(m_Settings);
        if (!m_Synth)
            return Fail(error, "Unable to make the synthesizer");
        // A null or empty path fails without calling the library.
        if (!soundFontPath || !*soundFontPath ||
            fluid_synth_sfload(m_Synth, soundFontPath, 1) == FLUID_FAILED)
            return Fail(error, "Unable to load the sound font");
        return true;
    }

    bool LoadFile(const char* nativePath, std::string* error) override
    {
        // A null path opens the empty name, which fails as an open failure.
        std::ifstream file(nativePath ? nativePath : "", std::ios::binary);
        if (!file)
            return Fail(error, "Unable to open the MIDI file");
        file.seekg(0, std::ios::end);
        const std::streamoff size = file.tellg();
        // The size is checked before anything is allocated; a size that cannot be read (negative)
        // or one above MaxFileBytes is refused.
        if (size < 0 || static_cast<uint64_t>(size) > MaxFileBytes)
            return Fail(error, "MIDI file too large");
        file.seekg(0, std::ios::beg);
        std::vector<uint8_t> bytes(static_cast<size_t>(size));
        if (size > 0 && !file.read(reinterpret_cast<char*>(bytes.data()), size))
            return Fail(error, "Unable to read the MIDI file");
        // An empty file reaches LoadMemory, which refuses it as too short.
        return LoadMemory(bytes.data(), bytes.size(), error);
    }

    bool LoadMemory(const void* data, size_t bytes, std::string* error) override
    {
        // Validation comes first, so a bad file leaves the loaded segment and any play as they
        // were.
        if (!MidiIsStandardFile(data, bytes, error))
            return false;
        // The old player plays from the old bytes, so it stops before they are replaced; the start
        // point and the stopped tick belonged to the old file and are reset.
        StopPlayer();
        m_File.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + bytes);
        m_Seconds = MidiFileSeconds(data, bytes);
        m_StartPoint = 0;
        m_StoppedTick = 0;
        return true;
    }

    bool HasSegment() const override { return !m_File.empty(); }
    double GetSegmentSeconds() const override { return m_Seconds; }
    void SetRepeats(int32_t repeats) override { m_Repeats = repeats; }
    void SetStartPoint(uint32_t tick) override { m_StartPoint = tick; }
    uint32_t GetStartPoint() const override { return m_StartPoint; }

    // Always starts from the start point; a call while playing restarts, because StartPlayer stops
    // the player it replaces.
    bool Play() override { return StartPlayer(m_StartPoint); }

    void Stop() override
    {
        if (!m_Player)
            return;
        // Read before the player is deleted, so GetTick keeps answering where the music stopped.
        m_StoppedTick = CurrentTick();
        fluid_player_stop(m_Player);
        // Channel -1 cuts the sounding notes of every channel, which stopping the player alone
        // would leave ringing.
        fluid_synth_all_sounds_off(m_Synth, -1);
        delete_fluid_player(m_Player);
        m_Player = nullptr;
    }

    bool IsPlaying() const override
    {
        return m_Player && fluid_player_get_status(m_Player) == FLUID_PLAYER_PLAYING;
    }

    // The player's tick while a player exists, otherwise the tick of the last stop (0 after a
    // load).
    uint32_t GetTick() const override { return m_Player ? CurrentTick() : m_StoppedTick; }

    // Negative gains become 0.
    void SetGain(float gain) override { m_Gain = std::max(gain, 0.0f); }
    float GetGain() const override { return m_Gain; }

    void Render(int16_t* out, uint32_t frames) override
    {
        while (frames > 0)
        {
            // Chunks keep each call within the scratch buffer: 10000 frames go as 4096, 4096 and
            // 1808.
            const uint32_t n = std::min<uint32_t>(frames, ChunkFrames);
            // The end check follows the chunk, so it sees the status this chunk's samples left;
            // the new batch starts at tick 0, not at the start point.
            RenderChunk(out, n);
            // Endless play goes on by batches of passes: a new batch once
            // the player has ended one.
            if (m_Player && m_Repeats < 0 && m_Seconds >= MinLoopSeconds &&
                fluid_player_get_status(m_Player) == FLUID_PLAYER_DONE)
                StartPlayer(0);
            // out advances by one chunk of interleaved samples.
            out += n * Channels;
            frames -= n;
        }
    }

private:
    // Passes a player makes when the play is endless. The player starts a
    // pass over within the block that ended the last one, so a file whose
    // events the player reads as shorter than it is would loop without end
    // in one block: batches bound that work, and a file too short to loop
    // (MinLoopSeconds) plays one pass.
    static constexpr int LoopBatch = 64;

    // Each start builds a new player from m_File, so a seek or a loop count never depends on what
    // an old player left behind.
    bool StartPlayer(uint32_t startPoint)
    {
        if (m_File.empty())
            return false;
        StopPlayer();
        m_Player = new_fluid_player(m_Synth);
        if (!m_Player)
            return false;
        // A player that cannot take the bytes is deleted, so m_Player is null again and IsPlaying
        // answers false.
        if (fluid_player_add_mem(m_Player, m_File.data(), m_File.size()) != FLUID_OK)
        {
            delete_fluid_player(m_Player);
            m_Player = nullptr;
            return false;
        }
        // fluid_player_set_loop counts passes: repeats 2 gives 3 passes, 0 gives 1, and a negative
        // count gives LoopBatch passes that Render renews; a file shorter than MinLoopSeconds
        // plays once whatever m_Repeats says.
        const int32_t repeats = m_Seconds < MinLoopSeconds ? 0 : m_Repeats;
        fluid_player_set_loop(m_Player, repeats < 0 ? LoopBatch : repeats + 1);
        fluid_player_play(m_Player);
        if (startPoint > 0)
        {
            // The file is read at the player's first step; the seek applies
            // once it is there.
            RenderChunk(nullptr, 0);
            // Clamped so that a tick above INT32_MAX cannot turn negative in the cast.
            fluid_player_seek(m_Player, static_cast<int>(std::min<uint32_t>(startPoint, INT32_MAX)));
        }
        return true;
    }

    uint32_t CurrentTick() const
    {
        // A negative answer reads as tick 0.
        const int tick = fluid_player_get_current_tick(m_Player);
        return tick > 0 ? static_cast<uint32_t>(tick) : 0;
    }

    // Goes through Stop, so the tick is kept and the notes are cut whenever a player is replaced.
    void StopPlayer()
    {
        if (m_Player)
            Stop();
    }

    // Renders frames (at most ChunkFrames) into out, converted without
    // dither so that silence stays 0; with no output, one synthesizer block
    // is run and dropped.
    void RenderChunk(int16_t* out, uint32_t frames)
    {
        if (!out)
            frames = 64;
        // Left samples go to the even indices of m_Scratch and right samples to the odd ones,
        // giving interleaved pairs.
        fluid_synth_write_float(m_Synth, static_cast<int>(frames), m_Scratch, 0, 2, m_Scratch, 1, 2);
        if (!out)
            return;
        // A sample of 0.8 at gain 0.5 gives lrint(0.4 × 32767) = 13107; a sample of 1.5 at gain 1
        // clamps to 32767.
        for (uint32_t i = 0; i < frames * Channels; ++i)
            out[i] = static_cast<int16_t>(std::lrint(std::clamp(m_Scratch[i] * m_Gain, -1.0f, 1.0f) * 32767.0f));
    }

    // m_Scratch holds one chunk of interleaved samples, so RenderChunk is never asked for more
    // than ChunkFrames.
    static constexpr uint32_t ChunkFrames = 4096;
    float m_Scratch[ChunkFrames * Channels] = {};

    fluid_settings_t* m_Settings = nullptr;
    fluid_synth_t* m_Synth = nullptr;
    fluid_player_t* m_Player = nullptr;
    std::vector<uint8_t> m_File;
    // Set from MidiFileSeconds at load, 0 before any load; it also decides whether the file may
    // loop.
    double m_Seconds = 0.0;
    float m_Gain = 1.0f;
    // Negative means endless, 0 means one pass, and n means n repeats after the first pass.
    int32_t m_Repeats = 0;
    uint32_t m_StartPoint = 0;
    uint32_t m_StoppedTick = 0;
};
} // namespace

namespace
{
// A track's events: the tick each tempo event sets its tempo at, and the
// track's last tick. Walking stops at the first event that does not fit;
// true when the walk reached the track's end event.
bool WalkTrack(const uint8_t* p, size_t size, std::vector<std::pair<uint64_t, uint32_t>>& tempos,
               uint64_t& lastTick)
{
    // tick sums the deltas; status holds the running status, or 0 when none may be reused.
    size_t at = 0;
    uint64_t tick = 0;
    uint8_t status = 0;
    // A variable-length number has seven bits a byte, with the high bit set when another byte
    // follows, and at most four bytes: 81 00 gives 128 and 7F gives 127. False when the bytes end
    // or a fifth byte would be needed.
    auto varLen = [&](uint32_t& out)
    {
        out = 0;
        for (int i = 0; i < 4; ++i)
        {
            if (at >= size)
                return false;
            const uint8_t b = p[at++];
            out = (out << 7) | (b & 0x7F);
            if (!(b & 0x80))
                return true;
        }
        return false;
    };
    while (at < size)
    {
        uint32_t delta = 0;
        if (!varLen(delta))
            break;
        tick += delta;
        // lastTick is shared across calls, so it ends as the latest tick of any track walked.
        lastTick = std::max(lastTick, tick);
        if (at >= size)
            break;
        const uint8_t first = p[at];
        // A byte with the high bit set is a new status; any other byte is the first data byte of
        // an event under the running status.
        if (first & 0x80)
        {
            status = first;
            ++at;
        }
        else if (status == 0 || status >= 0xF0)
            break; // running status without a status byte before
        // F1..FE other than F7 are system messages that a file's track does not hold.
        if (status > 0xF0 && status < 0xFF && status != 0xF7)
            break; // not an event of a file
        if (status == 0xFF)
        {
            if (at >= size)
                break;
            const uint8_t type = p[at++];
            uint32_t length = 0;
            // The length is compared with what is left, so at + length can neither pass the end
            // nor overflow.
            if (!varLen(length) || length > size - at)
                break;
            // Set Tempo: three big-endian bytes of microseconds a quarter note, recorded with its
            // tick.
            if (type == 0x51 && length == 3)
                tempos.emplace_back(tick, (uint32_t(p[at]) << 16) | (uint32_t(p[at + 1]) << 8) | p[at + 2]);
            at += length;
            if (type == 0x2F)
                return true;
            // Meta and system exclusive events cancel the running status, so a data byte right
            // after one ends the walk.
            status = 0;
        }
        else if (status == 0xF0 || status == 0xF7)
        {
            uint32_t length = 0;
            if (!varLen(length) || length > size - at)
                break;
            at += length;
            status = 0;
        }
        else
        {
            const uint8_t kind = status & 0xF0;
            // Program change (C0) and channel pressure (D0) carry one data byte, and every other
            // channel event carries two; under running status the first data byte still lies at
            // at, so it is counted here.
            const size_t data = kind == 0xC0 || kind == 0xD0 ? 1 : 2;
            if (data > size - at)
                break;
            at += data;
        }
    }
    // The data ran out, or an event did not fit, before an end-of-track event.
    return false;
}
} // namespace

bool MidiIsStandardFile(const void* data, size_t bytes, std::string* error)
{
    const auto* p = static_cast<const uint8_t*>(data);
    // 14 bytes: the MThd chunk's 8-byte head and its 6 bytes of format, track count and division.
    if (!p || bytes < 14)
        return Fail(error, "MIDI file too short");
    if (bytes > IMidiSynth::MaxFileBytes)
        return Fail(error, "MIDI file too large");
    if (std::memcmp(p, "MThd", 4) != 0)
        return Fail(error, "Not a standard MIDI file");
    const uint32_t headerBytes = ReadBe32(p + 4);
    // bytes is at least 14 here, so bytes - 8 cannot wrap.
    if (headerBytes < 6 || headerBytes > bytes - 8)
        return Fail(error, "Bad MIDI header");
    const uint16_t format = ReadBe16(p + 8);
    const uint16_t tracks = ReadBe16(p + 10);
    const uint16_t division = ReadBe16(p + 12);
    // Only formats 0 to 2 pass, with at least one track and a nonzero division, which
    // MidiFileSeconds divides by.
    if (format > 2 || tracks == 0 || division == 0)
        return Fail(error, "Bad MIDI header");
    size_t offset = 8 + size_t(headerBytes);
    uint32_t found = 0;
    // The first pass checks that every chunk lies inside the file, counts the MTrk chunks and
    // skips the others; fewer than 8 trailing bytes end the loop unread.
    while (offset + 8 <= bytes)
    {
        const uint32_t length = ReadBe32(p + offset + 4);
        if (length > bytes - offset - 8)
            return Fail(error, "MIDI chunk beyond the end of the file");
        if (std::memcmp(p + offset, "MTrk", 4) == 0)
            ++found;
        offset += 8 + size_t(length);
    }
    // More tracks than the header declares are accepted, fewer are not.
    if (found < tracks)
        return Fail(error, "MIDI file with missing tracks");
    // Every track's events must read to its end event.
    std::vector<std::pair<uint64_t, uint32_t>> tempos;
    uint64_t lastTick = 0;
    // The second pass walks each MTrk chunk, which the first pass proved lies in bounds; the
    // tempos and lastTick are gathered only because WalkTrack takes them.
    for (offset = 8 + size_t(headerBytes); offset + 8 <= bytes;)
    {
        const uint32_t length = ReadBe32(p + offset + 4);
        if (std::memcmp(p + offset, "MTrk", 4) == 0 && !WalkTrack(p + offset + 8, length, tempos, lastTick))
            return Fail(error, "MIDI track whose events cannot be read");
        offset += 8 + size_t(length);
    }
    return true;
}

double MidiFileSeconds(const void* data, size_t bytes)
{
    // Revalidating keeps every chunk length read below in bounds; an invalid file measures 0.
    if (!MidiIsStandardFile(data, bytes))
        return 0.0;
    const auto* p = static_cast<const uint8_t*>(data);
    const uint16_t division = ReadBe16(p + 12);
    std::vector<std::pair<uint64_t, uint32_t>> tempos;
    uint64_t lastTick = 0;
    size_t offset = 8 + size_t(ReadBe32(p + 4));
    while (offset + 8 <= bytes)
    {
        const uint32_t length = ReadBe32(p + offset + 4);
        if (std::memcmp(p + offset, "MTrk", 4) == 0)
            WalkTrack(p + offset + 8, length, tempos, lastTick);
        offset += 8 + size_t(length);
    }
    if (division & 0x8000)
    {
        // Time code: frames a second times ticks a frame.
        const int frames = -static_cast<int8_t>(division >> 8);
        const int ticks = division & 0xFF;
        return frames > 0 && ticks > 0 ? double(lastTick) / (double(frames) * ticks) : 0.0;
    }
    // The sort is stable, so tempo events at the same tick keep their track order and the last one
    // walked takes effect.
    std::stable_sort(tempos.begin(), tempos.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    double seconds = 0.0;
    uint64_t at = 0;
    // 500000 microseconds a quarter note apply until the first tempo event.
    uint32_t tempo = 500000;
    for (const auto& [tick, value] : tempos)
    {
        // Tempo events at or after the last tick change nothing that plays.
        if (tick >= lastTick)
            break;
        seconds += double(tick - at) * tempo / (1e6 * division);
        at = tick;
        tempo = value;
    }
    // With division 480, lastTick 1920 and one tempo of 250000 at tick 960, this gives 960 ×
    // 500000 / 480e6 = 1 s plus 960 × 250000 / 480e6 = 0.5 s.
    return seconds + double(lastTick - at) * tempo / (1e6 * division);
}

std::string MidiFindSoundFont(const char* folder)
{
    namespace fs = std::filesystem;
    // Errors land in ec, so nothing throws; a folder that cannot be read answers an empty string.
    std::error_code ec;
    const fs::path dir(folder ? folder : "");
    // These two names are tried before any other file.
    for (const char* name : {"FluidR3_GM.sf2", "TimGM6mb.sf2"})
        if (fs::is_regular_file(dir / name, ec))
            return (dir / name).string();
    std::vector<std::string> found;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".sf2" && fs::is_regular_file(it->path(), ec))
            found.push_back(it->path().string());
    // Otherwise the first .sf2 file by name, so the choice does not depend on the directory's
    // order.
    std::sort(found.begin(), found.end());
    return found.empty() ? std::string() : found.front();
}

CSoundRef<IMidiSynth> MidiCreateSynthFluid(const char* soundFontPath, std::string* error)
{
    // Silenced before Open, so the library prints nothing if Open fails.
    SilenceFluidLog();
    auto synth = CSoundRef<CMidiSynthFluid>::Adopt(new CMidiSynthFluid);
    // When Open fails, error holds the reason and null is answered.
    if (!synth->Open(soundFontPath, error))
        return nullptr;
    return CSoundRef<IMidiSynth>(synth);
}

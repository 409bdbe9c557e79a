// Helpers of the replay and ghost tests: the game's period table (every
// sampling and measuring scheme at 50 ms), an application whose replay record
// is a numbered sample, chunks written and read through a memory archive, and
// the seeds of the game_replay_read fuzz target.
#pragma once

#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "game/GameApp.h"
#include "game/GameGhost.h"
#include "game/GameRecordingMobil.h"
#include "game/GameReplay.h"
#include "game/GameTestUtil.h"
#include "system/SystemNodArchive.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

// The scheduler with the game's period table: one sample and one measure
// every 50 ms. Starts at game time 1000.
class CRecordingTest : public CGameTest
{
protected:
    static constexpr u32 Period = 50;
    static constexpr u32 Origin = 1000;

    CRecordingTest()
    {
        static const SMwSchedulePeriod table[6] = {{50, 1}, {50, 1}, {50, 1}, {100, 2}, {1000, 10}, {50, 1}};
        m_Core->SetPeriods(table);
        SetTime(Origin);
    }
    ~CRecordingTest() override { m_Core->SetPeriods(nullptr); }

    // The game time becomes t in the next frame (the timed buffers follow).
    void SetTime(u32 t)
    {
        m_Core->SetTime(t);
        Frame(0);
    }

    static u32 SampleCount(const CGameReplay& replay) { return replay.GetFrameOffsets().GetCount(); }
    static u32 SampleCount(const CGameGhost& ghost) { return ghost.GetIndex().GetCount(); }

    // Records until the replay or ghost holds that many samples; with a
    // mobil, sample k is taken with it at x = 10 k.
    template <class T>
    void Record(T& recorder, u32 count, CRecordedMobil* mobil = nullptr)
    {
        recorder.StartRecording();
        for (u32 guard = 0; SampleCount(recorder) < count && guard < 4 * count; ++guard)
        {
            if (mobil)
                mobil->MoveTo(10.f * static_cast<f32>(SampleCount(recorder)));
            Frame(Period);
        }
        recorder.StopRecording();
        ASSERT_EQ(SampleCount(recorder), count);
    }
};

// An application whose replay record is the sample's number (u32) followed by
// padding bytes; playback notes each record read with its slot.
class CNumberingApp : public CGameApp
{
public:
    void WriteReplayState(CClassicBuffer* stream, u32) override
    {
        const u32 number = m_Written++;
        stream->Write(&number, 4);
        const std::string padding(m_Padding, '\0');
        if (m_Padding != 0)
            stream->Write(padding.data(), m_Padding);
    }
    void ReadReplayState(CClassicBuffer* stream, u32 slot, u32 replayValue) override
    {
        u32 number = 0;
        stream->Read(&number, 4);
        m_Reads.emplace_back(slot, number);
        m_ReplayValueSeen = replayValue;
        if (m_Padding != 0)
        {
            std::string padding(m_Padding, '\0');
            stream->Read(padding.data(), m_Padding);
        }
    }
    u32 GetReplayValue() override { return m_ReplayValue; }

    u32 m_Written = 0;
    u32 m_Padding = 0;
    u32 m_ReplayValue = 0;
    u32 m_ReplayValueSeen = 0;
    // {slot, sample number} per record read.
    std::vector<std::pair<u32, u32>> m_Reads;
};

// The class's chunks (the chunk loop, end mark included) through a memory
// archive, binary or text.
inline std::string WriteChunks(CMwNod& nod, bool text = false)
{
    CClassicBufferMemory stream;
    CSystemNodArchive ar;
    ar.OpenWrite(&stream);
    ar.SetText(text);
    nod.Archive(ar);
    ar.CloseWrite();
    return std::string(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize());
}

// Reads the bytes as the node's chunks; false when the read failed (the
// archive's short-read exception).
inline bool ReadChunks(CMwNod& nod, const std::string& bytes, bool text = false)
{
    CClassicBufferMemory stream;
    stream.Write(bytes.data(), static_cast<u32>(bytes.size()));
    CSystemNodArchive ar;
    ar.OpenRead(&stream);
    ar.SetText(text);
    try
    {
        nod.Archive(ar);
    }
    catch (const CClassicBufferException&)
    {
        ar.CloseRead();
        return false;
    }
    ar.CloseRead();
    return true;
}

// The form byte of a game_replay_read seed: bit 0 ghost, bit 1 text.
inline u8 ReplayReadForm(bool ghost, bool text)
{
    return static_cast<u8>((ghost ? 1 : 0) | (text ? 2 : 0));
}

// Keeps the chunks as a seed of the game_replay_read fuzz target when
// SALVORIN_WRITE_FUZZ_SEEDS names a folder.
inline void WriteReplayReadSeed(const char* name, u8 form, const std::string& chunks)
{
    const char* folder = std::getenv("SALVORIN_WRITE_FUZZ_SEEDS");
    if (folder == nullptr)
        return;
    std::ofstream out(std::filesystem::path(folder) / name, std::ios::binary);
    out.put(static_cast<char>(form));
    out.write(chunks.data(), static_cast<std::streamsize>(chunks.size()));
}

// Little-endian u32 bytes.
inline std::string U32Bytes(std::initializer_list<u32> values)
{
    std::string bytes;
    for (u32 v : values)
        for (u32 i = 0; i < 4; ++i)
            bytes += static_cast<char>((v >> (8 * i)) & 0xFF);
    return bytes;
}

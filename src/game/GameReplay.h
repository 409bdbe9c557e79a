// CGameReplay: records, at a fixed rate, the state of the application and of
// a list of scene mobils into one memory stream, and plays it back by feeding
// the recorded states to the same mobils. Each sample's position in the
// stream is kept, so that playback jumps to the sample of any moment.
//
// A sample, as the sampler writes it: the application's record
// (CGameApp::WriteReplayState), then per recorded mobil the u32 identifier of
// its sector and the mobil's state record. The player skips the identifier.
#pragma once

#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/base/FastBuffer.h"
#include "foundation/cmd/MwCmdFastCall.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"

class CGameApp;
class CSceneMobil;

class CGameReplay : public CMwNod
{
    MW_DECLARE_CLASS(CGameReplay, 0x03043000)
    MW_CHUNK_LIST(CMwNod, {ClassId, MwChunk_ReadWrite})
    MW_DECLARE_MEMBERS();

public:
    enum : u32
    {
        Member_Duration = ClassId,
        Member_IsRunning,
    };
    static constexpr u32 StreamCapacity = 576000;
    // The room one sample reserves; no sample is taken with less left.
    static constexpr u32 SampleRoom = 400;
    // A ReplayValue above this becomes 0 once read or written.
    static constexpr u32 MaxReplayValue = 10000;
    // The value written twice in the chunk (ignored when read).
    static constexpr u32 ChunkMark = 10;

    CGameReplay();
    ~CGameReplay() override;

    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    // Chunk ClassId: the stream, the samples' offsets, the values and the
    // attachment. A chunk whose counts or offsets do not fit its bytes fails
    // as a short read does and leaves the replay without samples.
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    void SetGame(CGameApp* game) { m_Game = game; }
    CGameApp* GetGame() const { return m_Game; }
    // Appends the mobil (not counted); nothing while running or when listed.
    void AddRecordedNod(CSceneMobil* mobil);
    void ClearRecordedNods() { m_RecordedNods.SetCount(0); }
    const CFastBuffer<CSceneMobil*>& GetRecordedNods() const { return m_RecordedNods; }
    // Keeps the node (counted) and the value.
    void SetAttachment(CMwNod* nod, u32 value);
    CMwNod* GetAttachment(u32* value = nullptr) const;

    // Starts sampling from the frame's game time, the samples before
    // dropped; nothing while the replay runs (recording or playing).
    void StartRecording();
    // Ends the sampler or the player, whichever runs.
    void StopRecording();
    // Installs the player (when nothing runs); it starts from the first sample.
    void StartPlayback();
    // Plays the samples again from the first one at the current game time
    // (StartTime moved there), whatever the clock did since the recording.
    void StartPlaybackNow();

    // Playback on a clock of the game's own instead of the player command
    // (a game that stops its clock while it shows a recording): the sample
    // of a moment of the recording, ms from its first sample, into the
    // mobils' state slots as the player does (the last sample past the end).
    // A moment whose sample was played last reads nothing. False without
    // samples or when a record is cut.
    bool PlayAt(u32 ms);
    // The next PlayAt reads its samples whatever was played before.
    void RewindPlayback() { m_LastPlayedIndex = -1; }
    // Whether a moment of the recording lies past its last sample.
    bool IsPastEnd(u32 ms) const;

    bool IsEmpty() const { return m_FrameOffsets.GetCount() == 0; }
    bool IsAtEnd() const;
    bool IsRunning() const { return static_cast<bool>(m_Command); }
    // The samples' span: their count times the period of the measure scheme.
    u32 GetDuration() const;

    const CClassicBufferMemory& GetStream() const { return m_Stream; }
    CClassicBufferMemory& GetStream() { return m_Stream; }
    const CFastBuffer<u32>& GetFrameOffsets() const { return m_FrameOffsets; }
    const CFastBuffer<u32>& GetExtraValues() const { return m_ExtraValues; }
    u32 GetStartTime() const { return m_StartTime; }
    u32 GetReplayValue() const { return m_ReplayValue; }
    void SetReplayValue(u32 value) { m_ReplayValue = value; }
    u32 GetReserved() const { return m_Reserved; }
    s32 GetLastPlayedIndex() const { return m_LastPlayedIndex; }
    CMwCmdFastCall* GetCommand() const { return m_Command.Get(); }

private:
    // One run of the sampling scheme while recording.
    void Sample();
    // One frame while playing.
    void Play();
    // The samples of the index (the last one past the end) into slots 1 and
    // 0, unless it was played last; false when a record is cut.
    bool PlayIndex(u32 index);
    // The sample at the index into the state slot; false when a record in it
    // is cut or damaged.
    bool ReadSample(u32 index, u32 slot);
    // Samples, offsets and extra values dropped (a chunk that failed).
    void ClearSamples();

    CClassicBufferMemory m_Stream;
    CFastBuffer<u32> m_FrameOffsets;
    u32 m_StartTime = 0;
    CFastBuffer<u32> m_ExtraValues;
    u32 m_Reserved = 0;
    u32 m_ReplayValue = 0;
    CMwNodRef<CMwNod> m_Attachment;
    u32 m_AttachmentValue = 0;
    CFastBuffer<CSceneMobil*> m_RecordedNods; // not counted
    CGameApp* m_Game = nullptr;               // not counted
    CMwNodRef<CMwCmdFastCall> m_Command;
    s32 m_LastPlayedIndex = -1;
};

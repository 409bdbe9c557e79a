// CGameGhost: records the movement of one scene mobil as timed state samples
// and plays it back later on a mobil that passes through everything, at the
// pace of the recorded times, so that a player can race an earlier run.
#pragma once

#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/base/FastBuffer.h"
#include "foundation/cmd/MwCmdFastCall.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"

class CSceneMobil;

// One sample of a ghost: its position in the stream and its time in ms after
// the first sample. Carried by the chunk as two little-endian u32.
struct SGhostIndexEntry
{
    u32 m_Offset = 0;
    u32 m_Time = 0;
};

class CGameGhost : public CMwNod
{
    MW_DECLARE_CLASS(CGameGhost, 0x0303F000)
    MW_CHUNK_LIST(CMwNod, {ClassId, MwChunk_ReadWrite})
    MW_DECLARE_MEMBERS();

public:
    enum : u32
    {
        Member_Duration = ClassId,
        Member_Size,
    };
    static constexpr u32 StreamCapacity = 500000;
    // The room one sample reserves; no sample is taken with less left.
    static constexpr u32 SampleRoom = 200;
    static constexpr u32 TimeUnset = 0xFFFFFFFF;
    // The collision group of a played ghost that collides.
    static constexpr u32 PlaybackCollisionGroup = 5;
    // The bytes of one index entry in the chunk.
    static constexpr u32 EntryBytes = 8;

    CGameGhost();
    ~CGameGhost() override;

    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    // Chunk ClassId: the stream, then the index entries. A chunk whose counts
    // or offsets do not fit its bytes fails as a short read does and leaves
    // the ghost empty.
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    // The end of playback was reached (called at each step from then on).
    virtual void Stop();
    // One recording step: stops when the object has left its scene, else
    // appends one sample while the stream has room.
    virtual void Sample();

    // Stream, index and start time cleared.
    void Clear();
    void SetObject(CSceneMobil* mobil) { m_Object = mobil; }
    CSceneMobil* GetObject() const { return m_Object; }
    void SetValue(u32 value) { m_Value = value; }
    u32 GetValue() const { return m_Value; }

    // Installs Sample in the sampling scheme (a running recording is stopped
    // first); the samples so far are kept (Clear first for a new run).
    void StartRecording();
    void StopRecording();
    // Installs the player (a running one is stopped first) and makes the
    // object a zombie, visible, in collision group 5 with the flag else in
    // none. Nothing without an object.
    void StartPlayback(u32 unused, bool collide);
    void StopPlayback();

    bool IsRunning() const { return m_RecordCommand || m_PlayCommand; }
    bool IsIdle() const { return !IsRunning(); }
    bool CanPlay() const { return !IsRunning() && m_Index.GetCount() >= 2; }
    // The time of the last sample (0 without any).
    u32 GetDuration() const;
    u32 GetSize() const { return m_Stream.GetSize(); }

    const CClassicBufferMemory& GetStream() const { return m_Stream; }
    const CFastBuffer<SGhostIndexEntry>& GetIndex() const { return m_Index; }
    u32 GetStartTime() const { return m_StartTime; }
    CMwCmdFastCall* GetRecordCommand() const { return m_RecordCommand.Get(); }
    CMwCmdFastCall* GetPlayCommand() const { return m_PlayCommand.Get(); }

private:
    // One playback step.
    void Play();
    // The entry the quotient names: none before the first, the last from the
    // end on (end set).
    u32 EntryAt(u32 quotient, bool& end) const;
    // The object reads the entry's state into the slot; false (playback
    // stopped) when the record is cut or damaged.
    bool ReadEntry(u32 entry, u32 slot);

    CClassicBufferMemory m_Stream;
    CFastBuffer<SGhostIndexEntry> m_Index;
    u32 m_StartTime = TimeUnset;
    u32 m_Value = 0;
    CSceneMobil* m_Object = nullptr; // not counted
    CMwNodRef<CMwCmdFastCall> m_PlayCommand;
    CMwNodRef<CMwCmdFastCall> m_RecordCommand;
};

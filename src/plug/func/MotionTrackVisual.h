// CMotionTrackVisual: the track that hands the player's clock to a visual
// function (a CFuncVisual, counted) on a visual (a CPlugVisual, held by a
// dependency link). Its run, in per-frame buffer 24, applies the function at
// the clock's value with the track's own state slot, freed when the track
// ends. Its length is the function's period.
//
// The visual is given directly or as that of a node found by Id in the
// owner mobil's solid, as for CMotionTrackTree. The track installs only with
// its function and either a visual or an assigned Id; a visual that goes
// away leaves it uninstalled.
#pragma once

#include "anim/MotionTrack.h"
#include "foundation/nod/MwId.h"
#include "foundation/param/MwMemberInfo.h"
#include "plug/func/FuncVisual.h"
#include "plug/visual/PlugVisual.h"

class CMotionTrackVisual : public CMotionTrack
{
    MW_DECLARE_CLASS(CMotionTrackVisual, 0x08040000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CMotionTrack, {0x08040000, MwChunk_Read}, {0x08040001, MwChunk_ReadWrite})

public:
    static constexpr u32 MemberVisual = ClassId;
    static constexpr u32 MemberFuncVisual = ClassId + 1;
    // Older form: a reference to the visual function.
    static constexpr u32 ChunkFuncOld = ClassId;
    // A reference to the visual function (read through SetFuncVisual), then
    // the node's Id.
    static constexpr u32 ChunkFunc = ClassId + 1;
    static constexpr u32 RunScheme = 24;

    CMotionTrackVisual();
    ~CMotionTrackVisual() override;

    // Animates its target, never the owner's place.
    bool MovesOwner() const override { return false; }
    // Installs only with the function and a visual or an assigned Id.
    void InstallAll() override;
    // Stores the owner, then looks the node up by Id.
    void SetOwner(CMwNod* owner) override;
    // The function's period; none without a function.
    bool GetDuration(f32& seconds) override;
    void OnDependencyDestroyed(CMwNod* nod) override;
    void OnDependencyReleased(CMwNod* nod) override;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    // FuncVisual takes a visual function or none (another node is refused);
    // a longer path goes on to the function.
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;

    void SetVisual(CPlugVisual* visual) { LinkTo(m_Target, visual); }
    CPlugVisual* GetVisual() const { return static_cast<CPlugVisual*>(m_Target); }
    // Holds the function (counted) in place of the old one; the state slot
    // starts empty again.
    void SetFuncVisual(CFuncVisual* func);
    CFuncVisual* GetFuncVisual() const { return m_FuncVisual.Get(); }
    // Stores the Id and looks the node up: the track takes its visual.
    void SetTreeId(MwId id);
    MwId GetTreeId() const { return m_TreeId; }
    const FuncApplyState& GetApplyState() const { return m_ApplyState; }

    // One run: the function applied at the clock's value.
    void Run();

private:
    void Resolve();

    CMwNodRef<CFuncVisual> m_FuncVisual;
    FuncApplyState m_ApplyState;
    MwId m_TreeId;
};

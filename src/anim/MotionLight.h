// CMotionLight: the track that hands the player's clock to a light function
// (a CFuncLight, counted) on a light (a GxLight, held by a dependency link).
// Its run, in per-frame buffer 18, applies the function at the clock's value
// with the track's own state slot, which it frees when it ends; a track
// without its function, its light or a player does nothing.
//
// Given an owner that the scene access answers as a scene light, the track
// links to that light's description; for any other owner it keeps the light
// it was given. A light that goes away leaves the track uninstalled.
#pragma once

#include "anim/FuncLight.h"
#include "anim/MotionTrack.h"
#include "foundation/param/MwMemberInfo.h"

class GxLight;

class CMotionLight : public CMotionTrack
{
    MW_DECLARE_CLASS(CMotionLight, 0x08038000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CMotionTrack, {0x08038000, MwChunk_ReadWrite})

public:
    static constexpr u32 MemberFuncLight = ClassId;
    // A reference to the light function (read through SetFuncLight).
    static constexpr u32 ChunkFunc = ClassId;
    static constexpr u32 RunScheme = 18;

    CMotionLight();
    ~CMotionLight() override;

    // Animates its target, never the owner's place.
    bool MovesOwner() const override { return false; }
    void SetOwner(CMwNod* owner) override;
    // The function's period; 0 without a function.
    bool GetDuration(f32& seconds) override;
    void OnDependencyDestroyed(CMwNod* nod) override;
    void OnDependencyReleased(CMwNod* nod) override;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    // FuncLight takes a light function or none (another node is refused);
    // a longer path goes on to the function.
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;

    // The light; a node that is not a GxLight is held but never animated.
    void SetLight(CMwNod* light) { LinkTo(m_Target, light); }
    CMwNod* GetLight() const { return m_Target; }
    // Holds the function (counted) in place of the old one; the state slot
    // starts empty again.
    void SetFuncLight(CFuncLight* func);
    CFuncLight* GetFuncLight() const { return m_FuncLight.Get(); }
    const FuncApplyState& GetApplyState() const { return m_ApplyState; }

    // One run: the function applied at the clock's value.
    void Run();

private:
    CMwNodRef<CFuncLight> m_FuncLight;
    FuncApplyState m_ApplyState;
};

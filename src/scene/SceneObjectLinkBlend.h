// CSceneObjectLinkBlend: places its object part way between the objects of
// two other links (from and to), blending the translation over
// TransBlendDuration and the rotation (slerp) over RotBlendDuration, in ms
// of the game clock since it was switched on. A scene camera blended between
// two camera links takes their fields of view blended as the translation.
// Each end follows its link's object live or stays at a fixed location
// (FreezeFrom, FreezeTo). Once both blends are complete, the done command
// runs at every update.
//
// A duration of 0 counts as complete at once. A blend without both links
// (one read from a file has none) stays idle.
#pragma once

#include "foundation/cmd/MwCmd.h"
#include "scene/SceneObjectLink.h"

class CSceneObjectLinkBlend : public CSceneObjectLink
{
    MW_DECLARE_CLASS(CSceneObjectLinkBlend, 0x0A016000)
    MW_DECLARE_MEMBERS();

public:
    enum : u32
    {
        Member_TransBlendDuration = ClassId,
        Member_RotBlendDuration = ClassId + 1,
    };

    CSceneObjectLinkBlend();
    ~CSceneObjectLinkBlend() override;

    // The base's switch, then the start is the game clock's time.
    void SwitchOn() override;
    void Update() override;

    void SetLinks(CSceneObjectLink* from, CSceneObjectLink* to, bool fromLive, bool toLive);
    // That link updated, its object's location kept as the fixed location.
    void FreezeFrom();
    void FreezeTo();
    void SetDoneCommand(CMwCmd* command) { m_DoneCmd = command; }
    CSceneObjectLink* GetFromLink() const { return m_From.Get(); }
    CSceneObjectLink* GetToLink() const { return m_To.Get(); }
    u32 GetStartTime() const { return m_StartTime; }

    // The fractions of the blend at elapsed ms (0 to 1; a zero duration
    // gives 1) and whether both are complete.
    struct SFractions
    {
        f32 m_Trans;
        f32 m_Rot;
        bool m_Complete;
    };
    SFractions ComputeFractions(u32 elapsed) const;

    u32 m_TransBlendDuration = 1000; // ms
    u32 m_RotBlendDuration = 1000;   // ms

protected:
    bool CanRun() const override;

private:
    // The end's location: the link's object live (the link updated first) or
    // the fixed location.
    GmIso4 EndLocation(CSceneObjectLink* link, bool live, const GmIso4& fixed);
    void Freeze(CSceneObjectLink* link, GmIso4& fixed);

    CMwNodRef<CSceneObjectLink> m_From;
    CMwNodRef<CSceneObjectLink> m_To;
    GmIso4 m_FixedFrom;
    GmIso4 m_FixedTo;
    u32 m_FromLive = 1;
    u32 m_ToLive = 1;
    CMwNodRef<CMwCmd> m_DoneCmd;
    u32 m_StartTime = 0;
};

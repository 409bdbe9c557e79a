// CSceneToyTrail: a ribbon or tube that follows a frame of its owner and
// fades out behind it (wheel tracks, motorbike trails). Every ring period the
// followed frame is sampled into a ring buffer of cross-sections ("rings");
// every frame one grid visual is rebuilt: row 0 is the current
// cross-section, then the stored rings newest first, with colour and radius
// changing with age and a V texture coordinate growing with the distance.
//
// An owner sets the trail up with Init (a trail is inert before), activates
// it (SetActive(true)) to draw, and deactivates it to let it fade. The update
// is a fast call in the toy's m_Mechs, switched on by Init and by every
// reactivation; after a deactivation it pushes one transparent ring, then
// counts ring periods, and once the count exceeds the ring count it hides
// the tree, draws no row and switches m_Mechs off.
//
// The visual's rows in use (the grid's GetRowsInUse) count the rows drawn:
// 0 right after Init. A ring count below 2 is refused (the trail stays as it
// was), and the grid's size is capped (MaxRingCount rings, at most 65536
// vertices) so that a member set cannot allocate without bound. Setting
// RingCount on a trail that Init never set up only stores the count.
#pragma once

#include "foundation/base/ExactArray.h"
#include "foundation/param/MwParamColor.h"
#include "geometry/GmIso4.h"
#include "geometry/GmVec2.h"
#include "geometry/GmVec3.h"
#include "scene/SceneToy.h"

class CMwCmdFastCall;
class CPlugBitmap;
class CPlugShaderApply;
class CPlugTree;
class CPlugVisualGrid;

class CSceneToyTrail : public CSceneToy
{
    MW_DECLARE_CLASS(CSceneToyTrail, 0x0A02A000)
    MW_DECLARE_MEMBERS();

public:
    enum : u32
    {
        Member_IsActive = ClassId,
        Member_Reset,
        Member_TrailBitmap,
        Member_TrailColor,
        Member_TrailDuration,
        Member_TileV,
        Member_SeedPos,
        Member_TrailRadius,
        Member_RingCount,
    };
    static constexpr u32 MaxRingCount = 4096;
    static constexpr u32 MaxSideCount = 256;
    static constexpr u32 MaxVertices = 65536;
    static constexpr u32 NotSetUp = 0xFFFFFFFFu;

    struct SRing
    {
        u32 m_Time = 0;
        f32 m_Color[4] = {0.f, 0.f, 0.f, 0.f};
        GmVec3 m_Centre{0.f, 0.f, 0.f};
        f32 m_V = 0.f;
        f32 m_RadiusX = 0.f;
        f32 m_RadiusY = 0.f;
        bool m_Active = false;
        // The offsets along the side axis and along B live in the trail's
        // flat arrays at ring index x (side count + 1).
    };

    CSceneToyTrail();
    ~CSceneToyTrail() override;

    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 VirtualAdd(CMwMemberPath* path, const void* value) override;
    u32 VirtualSub(CMwMemberPath* path, const void* value) override;
    void Show() override { m_Visible = true; }
    void Hide() override { m_Visible = false; }

    // Sets the trail up (see the file comment). False, with the trail as it
    // was, for a ring count below 2 or above MaxRingCount, or a grid past
    // MaxVertices. A side count of 0 counts as 1.
    bool Init(u32 scheme, CSceneMobil* owner, CPlugTree* followed, const GmVec3& seedPos, const GmVec3& dirA,
              const GmVec3& dirB, const GmVec2& radius, f32 durationS, u32 ringCount, u32 sideCount,
              f32 tileV, CPlugBitmap* bitmap, bool growFromPoint);
    // IsActive: true activates (a two-ring gap when rings show), false
    // deactivates.
    void SetActive(bool active);
    // The tree hidden, no row drawn.
    void Reset();
    // Stores the duration and recomputes the duration and ring period in ms.
    void SetTrailDuration(f32 seconds);
    // The update command (per frame at the set-up scheme).
    void UpdateTrail();
    // Rebuilds the grid for the time now.
    virtual void BuildGeometry(u32 now);

    // Uses the fixed location (in the owner's axes) instead of the followed node.
    void SetFixedLocation(const GmIso4& location)
    {
        m_FixedLocation = location;
        m_UseFixedLocation = true;
    }
    void SetTrailColor(f32 r, f32 g, f32 b, f32 a)
    {
        m_TrailColor = SMwColor{r, g, b};
        m_TrailAlpha = a;
    }
    void SetFadeColor(f32 r, f32 g, f32 b, f32 a);
    // The fade colour (r, g, b, a).
    const f32* GetFadeColor() const { return m_FadeColor; }
    bool UsesFixedLocation() const { return m_UseFixedLocation; }
    const GmIso4& GetFixedLocation() const { return m_FixedLocation; }

    bool IsActive() const { return m_IsActive; }
    u32 GetRingCount() const { return m_RingCount; }
    u32 GetSideCount() const { return m_SideCount; }
    u32 GetDurationMs() const { return m_Duration; }
    u32 GetRingPeriod() const { return m_RingPeriod; }
    u32 GetHeadIndex() const { return m_HeadIndex; }
    u32 GetFadedRings() const { return m_FadedRings; }
    u32 GetGapRings() const { return m_GapRings; }
    f32 GetUScale() const { return m_UScale; }
    f32 GetCurrentV() const { return m_CurrentV; }
    const GmVec3& GetCurrentCentre() const { return m_CurrentCentre; }
    const GmVec3& GetDirA() const { return m_DirA; }
    const GmVec3& GetDirB() const { return m_DirB; }
    const GmVec3& GetSideAxis() const { return m_SideAxis; }
    const SRing& GetRing(u32 index) const { return m_Rings[index]; }
    // The ring age steps back from the newest (0).
    const SRing& GetRingByAge(u32 age) const { return m_Rings[(m_HeadIndex + age) % m_RingCount]; }
    f32 GetProfileCos(u32 i) const { return m_ProfileCos[i]; }
    f32 GetProfileSin(u32 i) const { return m_ProfileSin[i]; }
    CPlugVisualGrid* GetGrid() const { return m_Grid; }
    CPlugShaderApply* GetTrailShader() const { return m_Shader; }
    CPlugTree* GetTrailTree() const { return m_Tree; }
    // The bitmap of the first bitmap apply of the trail's shader.
    CPlugBitmap* GetTrailBitmap() const;
    CMwCmdFastCall* GetUpdateCmd() const { return m_UpdateCmd; }
    u32 GetRowsInUse() const;

    // ---- Member fields ----
    SMwColor m_TrailColor{0.f, 0.5f, 0.5f};
    f32 m_TrailAlpha = 1.f;
    f32 m_TileV = 1.f;
    GmVec3 m_SeedPos{0.f, 0.f, 0.f};
    GmVec2 m_TrailRadius{0.f, 0.f};
    u32 m_RingCount = NotSetUp;
    f32 m_TrailDuration = 0.f;

private:
    bool IsTreeShown() const;
    void ShowTree(bool shown);
    // Raises the rows in use by one (not beyond ring count + 1); the tree
    // shown when they reach 3.
    void RaiseRows();
    void SetRows(u32 rows);
    // One ring pushed at the head from the current cross-section.
    void PushRing(u32 now);
    void CopyRing(u32 to, u32 from);
    GmVec3* SideOffsets(u32 ring) { return &m_RingSide[ring * (m_SideCount + 1)]; }
    GmVec3* BOffsets(u32 ring) { return &m_RingB[ring * (m_SideCount + 1)]; }
    void SetBitmap(CPlugBitmap* bitmap);

    bool m_Visible = true;
    f32 m_FadeColor[4] = {0.f, 0.f, 0.f, 0.f};
    bool m_UseFixedLocation = false;
    GmIso4 m_FixedLocation = GmIso4Identity;
    CSceneMobil* m_Owner = nullptr;  // not counted
    CPlugTree* m_Followed = nullptr; // a node of the owner's tree
    GmVec3 m_DirA{1.f, 0.f, 0.f};
    GmVec3 m_DirB{0.f, 1.f, 0.f};
    GmVec3 m_SideAxis{0.f, 0.f, 1.f};
    u32 m_SideCount = 0;
    f32 m_UScale = 0.f;
    u32 m_Duration = 0;
    u32 m_RingPeriod = 0;
    u32 m_LastPushTime = 0;
    bool m_IsActive = false;
    u32 m_FadedRings = 0;
    u32 m_GapRings = 0;
    f32 m_CurrentV = 0.f;
    GmVec3 m_CurrentCentre{0.f, 0.f, 0.f};
    CPlugTree* m_Tree = nullptr;           // owned by the solid
    CPlugVisualGrid* m_Grid = nullptr;     // held by the tree
    CPlugShaderApply* m_Shader = nullptr;  // held by the tree
    CMwCmdFastCall* m_UpdateCmd = nullptr; // held by m_Mechs
    CExactArray<f32> m_ProfileCos;
    CExactArray<f32> m_ProfileSin;
    CExactArray<GmVec3> m_CurrentSide;
    CExactArray<GmVec3> m_CurrentB;
    CExactArray<SRing> m_Rings;
    CExactArray<GmVec3> m_RingSide;
    CExactArray<GmVec3> m_RingB;
    u32 m_HeadIndex = 0;
    bool m_GrowFromPoint = false;
    u32 m_Scheme = 22;
};

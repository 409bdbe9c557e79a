// CVoile: one sail of a boat. It swings its visible tree about the mast or
// stay by the sheet angle, keeps its luffing state and the ripple phase of
// its cloth, rewrites the visible mesh for the shapes the sail takes while
// hoisted, furled, lowered or inflated, and carries coloured marks. The
// trees belong to the boat's solid: the sail does not count them.
#pragma once

#include "foundation/base/ExactArray.h"
#include "foundation/base/FastString.h"
#include "foundation/nod/MwId.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"
#include "geometry/GmMat3.h"
#include "geometry/GmSpringReal.h"

#include <numbers>

class CPlugTree;
class CPlugVisual;

class CVoile : public CMwNod
{
    MW_DECLARE_CLASS(CVoile, 0x0A10B000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CMwNod, {ClassId, MwChunk_ReadWrite}, {ClassId + 1, MwChunk_ReadWrite},
                  {ClassId + 2, MwChunk_ReadWrite}, {ClassId + 3, MwChunk_ReadWrite})

public:
    static constexpr f32 Pi = std::numbers::pi_v<f32>;
    static constexpr u32 Member_Enrouleur = ClassId;
    static constexpr u32 Member_SailType = ClassId + 1;
    static constexpr u32 Member_DeltaHissage = ClassId + 2;
    static constexpr u32 Member_VisibleNane = ClassId + 3;
    static constexpr u32 Member_VisibleTree = ClassId + 4;
    static constexpr u32 Member_NeutreNane = ClassId + 5;
    static constexpr u32 Member_TreeNeutre = ClassId + 6;
    static constexpr u32 Member_GonfleNane = ClassId + 7;
    static constexpr u32 Member_TreeGonfle = ClassId + 8;
    static constexpr u32 Member_AmplitudeOscillation = ClassId + 9;
    static constexpr u32 Member_SpeedOscillation = ClassId + 10;

    enum ESheetMotion : u32
    {
        Sheet_Still = 0,
        Sheet_In = 1,  // towards 0
        Sheet_Out = 2, // away from 0
    };

    struct SColourMark
    {
        u32 m_Key;
        f32 m_Colour[4];
        u32 m_UseColour;
    };

    CVoile();
    ~CVoile() override = default;

    MwId* GetMwIdPtr() override { return &m_Id; }
    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    // ---- Trees ----
    // Stores the tree; its visual becomes dynamic, the name its id, the rest
    // rotation its own, and the bounds are computed. Null stores "None".
    void SetVisibleTree(CPlugTree* tree);
    // Store a reference mesh, made static and hidden; null stores "None".
    void SetTreeNeutre(CPlugTree* tree);
    void SetTreeGonfle(CPlugTree* tree);
    // Finds the named trees below root again (after loading).
    void ResolveTrees(CPlugTree* root);
    // Stores the visible tree and its rest rotation, nothing else.
    void AttachTree(CPlugTree* tree);
    // Lets go of the three trees, keeping their names for ResolveTrees.
    void ClearTrees();
    void ComputeBounds(CPlugTree* tree);
    void SetVisible(bool visible);

    // ---- Sheet and luffing ----
    // Moves the current sheet angle towards the commanded one; true when the
    // sheet motion changed.
    bool UpdateSheet(f32 rate);
    u32 GetSheetMotion() const { return m_SheetMotion; }
    // True when the luffing flag changed.
    bool UpdateLuffing(f32 windAngle, f32 windSpeed);
    void SetLuffing(u32 flag, f32 coefficient, f32 inflation);
    u32 IsLuffing() const { return m_Luffing; }
    f32 GetIdealSheetAngle(f32 windAngle) const;
    // In [0, 1]: 1 while the sail is sheeted in under the ideal angle, 0 when
    // it stands at or past the wind.
    f32 GetEfficiency(f32 windAngle) const;
    void UpdateAutomaticSheet(f32 windAngle, f32 spare, f32 dt);

    // ---- Shapes ----
    void AnimateMainSail(f32 a, f32 b);
    void AnimateHeadSail(f32 a, f32 b, bool side);
    void AnimateHeadSailLowering(f32 a, f32 b, f32 f);
    void AnimateHeadSailHoisting(f32 a, f32 b, f32 f);
    void AnimateSpinnaker(f32 a, f32 b, bool side);
    void AnimateSpinnakerHoisting(f32 a, f32 b, f32 spare, f32 f);
    void AnimateSpinnakerInflating(f32 a, f32 b, f32 spare, f32 f);
    void AnimateSpinnakerLowering(f32 a, f32 b, f32 spare, f32 f);

    // ---- Colour marks ----
    void SetColourMark(bool useColour, const f32 (&colour)[4], u32 key);
    void ApplyColourMark(u32 key);

    CPlugTree* GetVisibleTree() const { return m_pTree; }
    CPlugTree* GetTreeNeutre() const { return m_pTreeNeutre; }
    CPlugTree* GetTreeGonfle() const { return m_pTreeGonfle; }
    const CFastString& GetVisibleName() const { return m_TreeVisibleName; }

    u32 m_UseEnrouleur = 0;
    u32 m_eSailType = 0;
    f32 m_fDeltaHissage = 0.0f;
    f32 m_CoefAmplitudeOscillation = 1.0f;
    f32 m_CoefSpeedOscillation = 1.0f;

    u32 m_SheetMotion = Sheet_Still;
    GmMat3 m_RestRotation;
    f32 m_Inflation = 0.0f;
    f32 m_TargetSheetAngle = 0.0f;
    f32 m_CommandedSheetAngle = 0.0f;
    f32 m_CurrentSheetAngle = 0.0f;
    GmSpringReal m_Sheet;
    f32 m_Unused0 = 0.0f;
    f32 m_Unused90 = 90.0f;
    f32 m_LuffWidthFactor = 0.35f;
    f32 m_SheetMin = 0.0f;
    f32 m_SheetMax = Pi / 3.0f;
    f32 m_LuffCoef = 0.0f;
    u32 m_Luffing = 0;
    f32 m_MaxX = 0.0f, m_MinX = 0.0f, m_SizeX = 0.0f;
    f32 m_MaxY = 0.0f, m_MinY = 0.0f, m_SizeY = 0.0f;
    f32 m_MaxZ = 0.0f, m_MinZ = 0.0f, m_SizeZ = 0.0f;
    f32 m_AutoWanted = Pi / 2.0f;
    f32 m_AutoUpper = Pi / 2.0f;
    f32 m_AutoLower = Pi * 0.05f;
    u32 m_AutoFollowWind = 0;
    CExactArray<SColourMark> m_ColourMarks;
    MwId m_Id;
    f32 m_RipplePhase = 0.0f;

private:
    // A reference mesh: stored, its visual made static, hidden.
    void PrepareReference(CPlugTree*& slot, CFastString* name, CPlugTree* tree);
    // Stores the visible tree and prepares it; renames when name is set.
    void PrepareVisible(CPlugTree* tree, bool rename);
    // The visible tree's rotation: rest rotation after a turn about y.
    void TurnTree(f32 angle);
    // Advances the ripple phase by a x SpeedOscillation x b, below 2 pi.
    void AdvancePhase(f32 a, f32 b);
    // 2 x inflation^2 x size z, negated for inflation <= 0.
    f32 Amplitude() const;
    // The halyard and furler shapes of a headsail around cut.
    void AnimateHeadSailCut(f32 a, f32 b, f32 cut);
    void EndShape();

    CFastString m_TreeVisibleName;
    CFastString m_TreeNeutreName;
    CFastString m_TreeGonfleName;
    CPlugTree* m_pTree = nullptr;
    CPlugTree* m_pTreeNeutre = nullptr;
    CPlugTree* m_pTreeGonfle = nullptr;
};

// CSceneToyMeteoElements: the drifting gusts ("Risee") and lulls ("Molle")
// of a wind field: rectangles of random size and life that appear at random
// places, drift with the wind, grow in and fade out, and raise or lower the
// wind speed inside them. Two flat quad meshes, "TreeRisee" and
// "TreeMolle", show them on the water. Every random draw goes through
// MeteoRandomReal, so a game that installs its generator gets the same
// weather again.
//
// The wind field writes m_Direction and m_Force directly; they set the drift
// of an element when it (re)spawns.
#pragma once

#include "foundation/base/ExactArray.h"
#include "geometry/GmVec2.h"
#include "scene/SceneToy.h"

#include <numbers>

class CPlugShader;
class CPlugTree;

// One gust or lull.
struct CMeteoElement
{
    f32 m_X = 0.0f, m_Z = 0.0f; // centre
    // The rectangle shown and asked: min x, min z, max x, max z.
    f32 m_MinX = 0.0f, m_MinZ = 0.0f, m_MaxX = 0.0f, m_MaxZ = 0.0f;
    f32 m_VelocityX = 0.0f, m_VelocityZ = 0.0f; // units per second
    f32 m_HalfX = 0.0f, m_HalfZ = 0.0f;         // fixed for the element's life
    f32 m_Life = 0.0f;                          // remaining, seconds
    f32 m_FadeInThreshold = 0.0f;               // 0.8 x total
    f32 m_FadeLength = 0.0f;                    // 0.2 x total
    f32 m_TotalLife = 0.0f;
    f32 m_FadeOutThreshold = 0.0f; // 0.2 x total
    f32 m_Colour[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    u32 m_bLull = 0;
    u32 m_FirstVertex = 0; // 4 vertices an element

    // 1 - (g - 0.8 L) / (0.2 L) while growing in, g / (0.2 L) while fading
    // out, else 1 (g the remaining life, L the total).
    f32 GetDisplayScale() const;
};

class CSceneToyMeteoElements : public CSceneToy
{
    MW_DECLARE_CLASS(CSceneToyMeteoElements, 0x0A106000)
    MW_DECLARE_MEMBERS();

public:
    static constexpr f32 Pi = std::numbers::pi_v<f32>;
    enum : u32
    {
        Member_NbMeteoElement = ClassId,
        Member_MeteoElemHeight,
        Member_MinPos,
        Member_MaxPos,
        Member_MinSize,
        Member_MaxSize,
        Member_LifeTime,
        Member_MolleVsRisee,
    };
    static constexpr u32 ChunkMain = ClassId;
    static constexpr u32 ChunkShaderOld = ClassId + 1;
    static constexpr u32 ChunkShaders = ClassId + 2;
    // Elements a toy may hold: a file or a member write cannot make it
    // allocate more.
    static constexpr u32 MaxElementCount = 10000;
    // Shortest life drawn (seconds): a LifeTime range at or below 0 would
    // respawn an element for ever.
    static constexpr f32 MinLifeTime = 0.1f;

    CSceneToyMeteoElements();
    ~CSceneToyMeteoElements() override;

    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    u32 GetChunkFlags(u32 chunkId) const override;
    u32 GetChunkId(u32 index) const override;
    u32 GetChunkCount() const override;
    // The toy's entry, then a rebuild (new random elements).
    void OnAddedToScene() override;

    // Adds the gusts' and lulls' contributions to speed at (x, z); the
    // direction is left as it is.
    void ApplyToFlow(f32 x, f32 z, f32& direction, f32& speed) const;
    // Stores n and rebuilds; a count above MaxElementCount is refused (one
    // log line).
    void SetNbMeteoElement(u32 n);
    // Lulls then gusts counted from MolleVsRisee, all respawned, both meshes
    // rebuilt; the root tree made the first time.
    void Rebuild();
    // The fast call of scheme 22: ages, respawns and moves every element and
    // rewrites its quad.
    void Step();
    // The number of lulls among n elements: trunc(-min / (max - min) x n),
    // 0 when max <= min, held within [0, n].
    u32 ComputeLullCount(u32 n) const;
    void Respawn(CMeteoElement& element) const;

    u32 GetGustCount() const { return m_Risees.GetCount(); }
    u32 GetLullCount() const { return m_Molles.GetCount(); }
    CMeteoElement& GetGust(u32 i) { return m_Risees[i]; }
    CMeteoElement& GetLull(u32 i) { return m_Molles[i]; }
    CPlugTree* GetTreeRisee() const { return m_TreeRisee; }
    CPlugTree* GetTreeMolle() const { return m_TreeMolle; }

    u32 m_iNbMeteoElement = 50;
    f32 m_MeteoElementsHeight = 0.0f;
    GmVec2 m_MinPosMeteoElement{-1500.0f, -1500.0f};
    GmVec2 m_MaxPosMeteoElement{1500.0f, 1500.0f};
    GmVec2 m_MinSizeMeteoElement{50.0f, 50.0f};
    GmVec2 m_MaxSizeMeteoElement{250.0f, 250.0f};
    GmVec2 m_LifeTime{5.0f, 10.0f};
    GmVec2 m_RiseeMolleCoef{-10.0f, 10.0f};

    f32 m_Direction = 0.0f; // radians
    f32 m_Force = 15.0f;
    f32 m_RiseeColour[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    f32 m_MolleColour[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    f32 m_GustStrength = 3.0f;
    f32 m_VeerAngle = Pi / 36.0f; // archived; the flow is not turned

private:
    // The mesh of one list into its tree (made with its visual on first use).
    void BuildMesh(CExactArray<CMeteoElement>& elements, CPlugTree*& tree, const char* name,
                   CPlugShader* shader);
    // Ages, moves and redraws one list.
    void StepList(CExactArray<CMeteoElement>& elements, CPlugTree* tree, f32 dt);
    // Writes the element's quad into the tree's visual and its query box.
    void SetQuad(CMeteoElement& element, f32 scale, CPlugTree* tree) const;

    CExactArray<CMeteoElement> m_Risees;
    CExactArray<CMeteoElement> m_Molles;
    CPlugTree* m_TreeRisee = nullptr; // owned by the root tree
    CPlugTree* m_TreeMolle = nullptr;
    CPlugTree* m_Root = nullptr; // owned by the solid
    // Shaders read from the archive before the meshes exist.
    CMwNodRef<CPlugShader> m_ShaderRisee;
    CMwNodRef<CPlugShader> m_ShaderMolle;
    u32 m_LastTime = 0; // ms of the game clock
};

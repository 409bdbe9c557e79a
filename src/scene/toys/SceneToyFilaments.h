// CSceneToyFilaments: 40 glowing filaments redrawn every frame as polylines
// of the toy's line visual (the root visual of its tree, from its file). Each
// starts at a point wandering on its own slow curve and follows a force field
// of three fixed attraction points plus an optional sine noise, with inertia
// and a speed limit, for at most 25 steps. ShowGradient also draws the field
// as a 9 x 9 x 9 grid of needles.
//
// Chunk ClassId: f32 Alpha, k1, k2, k3, MaxSpeed, Inertia, NoiseAmp,
// NoiseFreq; bool ShowGradient; bool AddNoise (booleans as 32-bit words).
// A toy made without that chunk starts with SetupDefault's values.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "geometry/GmVec3.h"
#include "scene/SceneToy.h"

class CPlugVisualIndexedLines;

class CSceneToyFilaments : public CSceneToy
{
    MW_DECLARE_CLASS(CSceneToyFilaments, 0x0A067000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CSceneToy, {ClassId, MwChunk_ReadWrite})

public:
    enum : u32
    {
        Member_Alpha = ClassId,
        Member_k1,
        Member_k2,
        Member_k3,
        Member_MaxSpeed,
        Member_Inertia,
        Member_NoiseAmp,
        Member_NoiseFreq,
        Member_AddNoise,
        Member_ShowGradient,
    };
    static constexpr u32 FilamentCount = 40;
    static constexpr u32 MaxSteps = 25;
    // Needles a side of the gradient grid (-8 to 8 by 2).
    static constexpr u32 GradientSide = 9;

    CSceneToyFilaments();
    // Frees the attraction points, then the toy.
    ~CSceneToyFilaments() override;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    // The default parameters, and a new line visual as the root visual of
    // the tree (a tree made when there is none).
    void SetupDefault();
    // The field at p: the separable attraction terms per axis, then the
    // noise in x, y, z order (each with the components already updated).
    void GetField(const GmVec3& p, GmVec3& out) const;
    // The fast call of scheme 26: the filaments (and needles) of this frame
    // into the root visual, reusing its storage. Nothing when the root visual
    // is no line visual, or there is none.
    void Update();

    const GmVec3& GetStartPoint() const { return m_StartPoint; }
    const CFastBuffer<GmVec3>& GetAttractionPoints() const { return m_AttractionPoints; }

    f32 m_Alpha;
    f32 m_k1;
    f32 m_k2;
    f32 m_k3;
    f32 m_MaxSpeed;
    f32 m_Inertia;
    f32 m_NoiseAmp;
    f32 m_NoiseFreq;
    u32 m_ShowGradient; // bool
    u32 m_AddNoise;     // bool

private:
    void SetDefaultParameters();
    // The root visual when it is a line visual, else null.
    CPlugVisualIndexedLines* GetLineVisual() const;

    GmVec3 m_StartPoint{0.f, 0.f, 0.f};
    CFastBuffer<GmVec3> m_AttractionPoints;
};

// CPlugTreeGenClouds: a tree generator that fills its node with a volumetric
// cloud drawn as camera-facing sprites. From a closed triangle mesh it builds
// a hierarchy of ball-shaped puffs by subdividing the mesh's triangles; per
// view, BuildSprites draws the puffs whose size suits their distance;
// UpdateLighting spreads over frames the measure of how much cloud lies
// between each puff and the light, and behind it.
//
// BuildSprites and UpdateLighting share process-wide work buffers: they are
// not re-entrant and run on the main thread only.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/param/MwMemberInfo.h"
#include "geometry/GmIso4.h"
#include "geometry/GmVec3.h"
#include "plug/solid/PlugCloudPuff.h"
#include "plug/tree/PlugTreeGenerator.h"

class CPlugBitmap;
class CPlugSurfaceCrystal;
class CPlugVisualSprite;

class CPlugTreeGenClouds : public CPlugTreeGenerator
{
    MW_DECLARE_CLASS(CPlugTreeGenClouds, 0x09049000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CPlugTreeGenerator, {ClassId, MwChunk_Read}, {ClassId + 1, MwChunk_ReadWrite})

public:
    enum : u32
    {
        Member_Texture = ClassId,
        Member_Surface,
        Member_ParticlesDensity,
        Member_Jitter,
        Member_Subdivision,
        Member_Opacity,
        Member_Roundness,
        Member_Lod,
        Member_SizeMultiplier,
        Member_BlurCoef,
    };
    enum : u32
    {
        Chunk_OldPuffs = ClassId,
        Chunk_Puffs = ClassId + 1,
    };
    // BuildSprites' answer when there is nothing to measure.
    static constexpr f32 FarDistance = 10000000.0f;
    // The smallest Subdivision used, the deepest subdivision and the puffs
    // made: larger values could recurse without end.
    static constexpr f32 MinSubdivision = 0.01f;
    static constexpr u32 MaxSubdivideDepth = 24;
    static constexpr u32 MaxPuffCount = 1u << 18;
    // Light and alpha of a puff not yet lit.
    static constexpr f32 UnlitValue = 0.5f;

    CPlugTreeGenClouds();
    ~CPlugTreeGenClouds() override;

    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    // ---- Generator ----
    // Builds the puffs from the surface's mesh and gives the node a sprite
    // visual with one sprite per top-level puff; without texture or surface
    // the node is left ungenerated.
    void Generate(CPlugTree* node) override;
    // The node's visual and surface set to none.
    void Ungenerate(CPlugTree* node) override;
    void CollectLeaves(TreeBatchList& list, const TreeMergeParams& params,
                       const TreeCollectLocation& location, CPlugTree* node) override;

    // ---- Per frame ----
    // Rewrites the node's sprite visual for the view (node frame to camera
    // frame) and returns the distance from the eye to the nearest puff
    // visited; FarDistance without a sprite visual.
    f32 BuildSprites(CPlugTree* node, const GmIso4& view, const GmVec3& colorScale,
                     const GmVec3& colorOffset);
    // Updates the lighting of `count` puffs from the cursor on, light at
    // `light` in the node's frame; nothing without a sprite visual.
    void UpdateLighting(CPlugTree* node, const GmIso4& view, const GmVec3& light, u32 count);

    // The fraction of the segment from p to p + v inside the surface's mesh.
    f32 GetInsideFraction(const GmVec3& p, const GmVec3& v) const;
    // The point the view maps to the origin.
    static GmVec3 GetEye(const GmIso4& view);

    // ---- Access ----
    void SetTexture(CPlugBitmap* texture);
    void SetSurface(CPlugSurfaceCrystal* surface);
    CPlugBitmap* GetTexture() const { return m_Texture; }
    CPlugSurfaceCrystal* GetSurface() const { return m_Surface; }
    const CFastBuffer<CPlugCloudPuff>& GetPuffs() const { return m_Puffs; }
    CFastBuffer<CPlugCloudPuff>& GetPuffs() { return m_Puffs; }
    u32 GetLightingCursor() const { return m_LightingCursor; }
    void SetLightingCursor(u32 cursor) { m_LightingCursor = cursor; }
    f32 GetSubdivision() const { return m_Subdivision; }
    f32 GetRoundness() const { return m_Roundness; }
    f32 GetLod() const { return m_Lod; }
    f32 GetBlurCoef() const { return m_BlurCoef; }
    void SetSubdivision(f32 v) { m_Subdivision = v; }
    void SetParticlesDensity(f32 v) { m_ParticlesDensity = v; }
    void SetJitter(f32 v) { m_Jitter = v; }
    void SetOpacity(f32 v) { m_Opacity = v; }
    void SetRoundness(f32 v) { m_Roundness = v; }
    void SetLod(f32 v) { m_Lod = v; }
    void SetSizeMultiplier(f32 v) { m_SizeMultiplier = v; }
    void SetBlurCoef(f32 v) { m_BlurCoef = v; }

    // True when every next link lies after its own index, within the count
    // and within its parent's range.
    static bool ArePuffLinksValid(const CPlugCloudPuff* puffs, u32 count);

private:
    // One puff for the triangle, with its subdivisions before it returns.
    void Subdivide(const GmVec3& a, const GmVec3& b, const GmVec3& c, const GmVec3& na, const GmVec3& nb,
                   const GmVec3& nc, u32 depth);
    // The sum of three draws of -J + 2J x rand / 32767.
    f32 DrawJitter() const;
    void ArchivePuffs(CClassicArchive& ar, bool older);
    static CPlugVisualSprite* GetSpriteVisual(const CPlugTree* node);

    // Reflected: plain slots holding one reference each.
    CPlugBitmap* m_Texture;
    CPlugSurfaceCrystal* m_Surface;
    f32 m_Subdivision;
    f32 m_ParticlesDensity;
    f32 m_Jitter;
    f32 m_Opacity;
    f32 m_Roundness;
    f32 m_Lod;
    f32 m_SizeMultiplier;
    f32 m_BlurCoef;
    CFastBuffer<CPlugCloudPuff> m_Puffs;
    u32 m_LightingCursor;
};

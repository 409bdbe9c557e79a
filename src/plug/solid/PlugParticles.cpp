/*
 * Builds and refreshes the particle node of an emitter. Build creates a tree node with a sprite
 * visual and a particle surface, adds it under the solid's root, sizes the surface, mirrors it
 * into sprites, then switches the node to an apply shader and binds the default texture.
 * SyncSprites is the per-step bridge: it reads the active count and positions from the surface and
 * writes them into the visual's vertices and bounding box. The node's parts are found again on
 * each call through m_ParticleNode with class checks, so a getter returns null when the visual or
 * surface has been replaced by another class.
 */
#include "plug/solid/PlugParticles.h"

#include "foundation/base/Log.h"
#include "plug/image/PlugBitmap.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/solid/PlugSurfaceParticles.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualSprite.h"
#include "system/SystemEngine.h"
#include "system/SystemNodArchive.h"

#include <algorithm>

MW_REGISTER_CLASS(CPlugParticles, CPlugSolid)

namespace
{
void LogParticlesLine(const char* text)
{
    LogLine.Clear();
    LogLine << text << "\r\n";
    LogFlush();
}

// The bitmap of the file below the game-data folder; null when it cannot be
// loaded or holds another class.
CMwNodRef<CPlugBitmap> LoadBitmapFromGameData(const char* path)
{
    CSystemEngine* engine = GetSystemEngine();
    CSystemFids* gameData = engine ? engine->GetGameDataFolder() : nullptr;
    if (!gameData)
        return nullptr;
    CMwNod* nod = nullptr;
    CSystemNodArchive archive(engine);
    if (!archive.LoadFromFile(path, nod, gameData, CSystemNodArchive::LoadFlags_Load, 1))
        return nullptr;
    // Keeps a reference on the loaded node until the function returns, so it is let go when the
    // class test fails.
    CMwNodRef<CMwNod> held = nod;
    if (!nod->IsKindOf(CPlugBitmap::ClassId))
        return nullptr;
    return static_cast<CPlugBitmap*>(nod);
}
} // namespace

CPlugParticles::CPlugParticles() = default;

CPlugParticles::~CPlugParticles() = default;

CPlugVisualSprite* CPlugParticles::GetSpriteVisual() const
{
    CPlugVisual* visual = m_ParticleNode ? m_ParticleNode->GetVisual() : nullptr;
    return visual && visual->IsKindOf(CPlugVisualSprite::ClassId) ? static_cast<CPlugVisualSprite*>(visual)
                                                                  : nullptr;
}

CPlugSurfaceParticles* CPlugParticles::GetParticleSurface() const
{
    CPlugSurface* surface = m_ParticleNode ? m_ParticleNode->GetSurface() : nullptr;
    return surface && surface->IsKindOf(CPlugSurfaceParticles::ClassId)
               ? static_cast<CPlugSurfaceParticles*>(surface)
               : nullptr;
}

void CPlugParticles::Build()
{
    CPlugTree* node = new CPlugTree;
    CMwNodRef<CPlugVisualSprite> visual = new CPlugVisualSprite;
    node->SetVisual(visual.Get(), nullptr, true);
    CMwNodRef<CPlugSurfaceParticles> surface = new CPlugSurfaceParticles;
    node->SetSurface(surface.Get());
    AddTree(node);
    // Set before SyncSprites, whose getters go through this pointer; without it they return null
    // and the sync does nothing.
    m_ParticleNode = node;
    // The capacity is set before the first sync so that the sync grows the sprite array to match
    // it.
    surface->SetCapacity(DefaultCapacity);
    SyncSprites();

    CMwNodRef<CPlugBitmap> texture = LoadBitmapFromGameData(DefaultTexturePath);
    // The returned shader is checked again before use because it may be null or of another class.
    CPlugShader* shader = node->ChangeShaderClass(CPlugShaderApply::ClassId);
    if (!texture)
        LogParticlesLine("Particles: the default texture could not be loaded; the sprites draw untextured");
    else if (shader && shader->IsKindOf(CPlugShaderApply::ClassId))
        static_cast<CPlugShaderApply*>(shader)->AddBitmapApply(texture.Get(), 1, 0);
    else
        LogParticlesLine("Particles: the node's shader takes no texture layer");
    // Runs whether or not a texture was bound.
    visual->UpdateBBox();
}

void CPlugParticles::SyncSprites()
{
    CPlugVisualSprite* visual = GetSpriteVisual();
    CPlugSurfaceParticles* surface = GetParticleSurface();
    if (!visual || !surface)
        return;
    const u32 spriteCount = visual->GetVertexCount();
    // Example: with a surface capacity of 50 and sprite capacity 0, the count goes to 50 and back
    // to its old value.
    if (surface->GetCapacity() > visual->GetVertexCapacity())
    {
        // Grows the sprite array, keeping its records.
        visual->SetVertexCount(surface->GetCapacity());
        visual->SetVertexCount(spriteCount);
    }
    const u32 active = surface->GetActiveCount();
    // A node with no active particle is hidden, and the sync stops before touching the sprites.
    m_ParticleNode->SetFlag(CPlugTree::Flag_IsVisible, active != 0);
    if (active == 0)
        return;
    const GmVec3* positions = surface->GetPositions();
    // Only sprites from the old count up to the active count are initialised, at size
    // NewSpriteSize and in white; when the count shrinks, the remaining sprites keep their values.
    // Example: going from 3 to 5 initialises sprites 3 and 4.
    if (active != spriteCount)
    {
        visual->SetVertexCount(active);
        static constexpr f32 White[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        for (u32 i = spriteCount; i < active; ++i)
            visual->SetSprite(i, positions[i], NewSpriteSize, White, 0.0f, 1.0f);
    }
    CPlugVertex* sprites = visual->GetVertices();
    // active is at least 1 here, so sprite 0 exists; the margin comes from the largest m_Normal.x
    // among active sprites.
    f32 largest = sprites[0].m_Normal.x;
    for (u32 i = 0; i < active; ++i)
    {
        sprites[i].m_Position = positions[i];
        largest = std::max(largest, sprites[i].m_Normal.x);
    }
    GmBox box = surface->GetBBox();
    const f32 half = largest / 2.0f;
    // The surface box is widened on each axis by half that largest value, e.g. by 0.15 when it is
    // 0.3.
    box.m_HalfSize += GmVec3{half, half, half};
    visual->SetBBox(box);
}

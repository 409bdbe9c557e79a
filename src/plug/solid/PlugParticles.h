// CPlugParticles: a particle emitter, a solid whose tree holds one node with
// a sprite visual (one sprite per particle) and a particle surface. It is a
// plain solid (same members and chunks) until Build makes that node.
// Whoever animates the particles sets the active count and positions each
// step, swaps the surface's buffers, updates its box and calls SyncSprites.
#pragma once

#include "plug/solid/PlugSolid.h"

class CPlugSurfaceParticles;
class CPlugVisualSprite;

class CPlugParticles : public CPlugSolid
{
    MW_DECLARE_CLASS(CPlugParticles, 0x09048000)

public:
    // The particles an emitter holds once built.
    static constexpr u32 DefaultCapacity = 50;
    // Size of a sprite given to a newly active particle.
    static constexpr f32 NewSpriteSize = 0.3f;
    // The default texture, below the game-data folder.
    static constexpr const char* DefaultTexturePath = "Media\\Texture\\MagneticFlare.Texture.knv";

    CPlugParticles();
    ~CPlugParticles() override;

    // Makes the particle node (sprite visual, particle surface, capacity 50),
    // adds it to the tree and gives its apply shader the default texture.
    // Without the texture file the node draws untextured (log line).
    void Build();
    // Brings the sprite visual in line with the particle surface: one sprite
    // per active particle at its current position; the node hidden when no
    // particle is active.
    void SyncSprites();

    // Null until built.
    CPlugTree* GetParticleNode() const { return m_ParticleNode; }
    CPlugVisualSprite* GetSpriteVisual() const;
    CPlugSurfaceParticles* GetParticleSurface() const;

private:
    // Owned by the solid's tree.
    CPlugTree* m_ParticleNode = nullptr;
};

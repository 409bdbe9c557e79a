// The boats' meshes, made from the class table: per class a solid with the
// trees the boat binds by name ("coque", "Assiette", the sails and their
// neutral and inflated shapes, mast, keel and helm), per boat a solid whose
// coloured parts are its own and whose other parts are instances of its
// class solid, and the wind indicator's arrow.
#pragma once

#include "BoatTables.h"

#include <vector>

class CPlugBitmap;
class CPlugSolid;

// The class's textures (any may be null: that part is left untextured).
struct SBoatTextures
{
    CPlugBitmap* m_Hull = nullptr;
    CPlugBitmap* m_Sails = nullptr;
    CPlugBitmap* m_Spi = nullptr;
    CPlugBitmap* m_Helm = nullptr;
};

// Texels (B, G, R, A, 4 bytes each, rows from the top) of the textures of
// a class: light, so that a boat's colour shows through them.
enum class EBoatTexture : u32
{
    Hull,
    Sails,
    Spi,
    Helm,
};
constexpr u32 BoatTextureSide = 64;
std::vector<u8> MakeBoatTexels(EBoatTexture texture, u32 seed);

// Half the hull's width at the deck, t from 0 at the transom to 1 at the
// bow (the deck runs from z = -Length / 2 to +Length / 2).
f32 BoatHalfBeam(const SBoatClassSpec& spec, f32 t);

// A new solid (no reference held) for a class; its parts are white.
CPlugSolid* NewClassSolid(const SBoatClassSpec& spec, const SBoatTextures& textures);

// A new solid (no reference held) for one boat of the class: the hull, the
// mainsail, the headsail and the spinnaker are its own copies in its
// colours (the sails are reshaped every frame, so no two boats share
// them); every other part is an instance of the class solid, which the
// boat's file then refers to.
CPlugSolid* NewBoatSolid(CPlugSolid* classSolid, const SBoatColours& colours);

// A new solid (no reference held): an arrow along +z whose root carries
// the visual and a generic shader, which the boat colours each frame.
CPlugSolid* NewWindIndicatorSolid();

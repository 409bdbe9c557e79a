/*
 * Places a label node over a followed boat. Build loads the font, makes a text tree and a bitmap
 * quad, adds both to the item's solid, gives the item a constant screen size and computes
 * m_NameDelta. The boat is followed through its dependant list rather than a counted reference, so
 * when the boat is destroyed or released m_Boat is cleared. Before each camera draws,
 * OnCameraRender either hides the label for its own cameras or turns it to the camera's rotation
 * at the boat's position plus m_NameDelta. Writes to the Boat member go through VirtualSet, which
 * checks the node's class and then calls SetBoat.
 */
#include "scene/boat/SceneToyBoatInfo.h"

#include "foundation/base/Log.h"
#include "hms/HmsCamera.h"
#include "hms/HmsItem.h"
#include "light/GxLightAccess.h"
#include "plug/image/PlugBitmap.h"
#include "plug/shader/PlugShaderGeneric.h"
#include "plug/shader/PlugShaderMaterial.h"
#include "plug/text/PlugFont.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualQuads.h"
#include "scene/boat/SceneToyBoat.h"
#include "system/SystemNodArchive.h"

#include <cstring>

MW_REGISTER_CLASS(CSceneToyBoatInfo, CSceneToy)

namespace
{
using C = CSceneToyBoatInfo;
// Sort index within the ending sort position, given to both label shaders.
constexpr u32 SortIndex = 3;
constexpr f32 QuadWidth = 1.0f;
// The quad's tree is lifted by half this height in Build.
constexpr f32 QuadHeight = 0.75f;
// The quad's centre sits at this much of the text's half-width.
constexpr f32 QuadOffsetPerHalfWidth = 0.9f;
// Below the centre of the label's box by this much (z).
constexpr f32 NameBack = 2.0f;

// Drawn last, over the scene (no depth test: no sail or hull hides a
// label, its own boat's included), without the lights' ambient and diffuse.
void SetLabelShader(CPlugShader* shader)
{
    // Trees without a shader are skipped.
    if (!shader)
        return;
    shader->SetSortParams(true, CPlugShader::SortPosition_Ending, SortIndex, false, false);
    // Only generic shaders take the ambient and diffuse switch; shaders of other classes keep
    // their lighting settings.
    if (shader->IsKindOf(CPlugShaderGeneric::ClassId))
        static_cast<CPlugShaderGeneric*>(shader)->SetUseAmbientDiffuse(false, false);
}
} // namespace

// Boat carries MwAccess_VirtualSet, so writes to it go through VirtualSet and SetBoat; NameDelta
// is read and written in place.
struct CSceneToyBoatInfo::SMwMembers
{
    static inline CMwMemberInfoClass Boat =
        MwMemberClass(Member_Boat, "Boat", MW_FIELD(C, m_Boat), "Boat",
                      MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet, MwToolFlags_Default,
                      &CSceneToyBoat::s_MwClassInfo);
    static inline CMwMemberInfoVec3 NameDelta = MwMemberVec3(
        Member_NameDelta, "NameDelta", MW_FIELD(C, m_NameDelta), "NameDelta", MwAccess_Read | MwAccess_Write);
    static inline CMwMemberInfo* const Table[] = {&Boat, &NameDelta};
};
MW_REGISTER_MEMBERS(CSceneToyBoatInfo, CSceneToyBoatInfo::SMwMembers::Table)

CSceneToyBoatInfo::CSceneToyBoatInfo()
{
    // Registers for the camera callback that drives OnCameraRender.
    EnableCameraCallback();
}

CSceneToyBoatInfo::~CSceneToyBoatInfo()
{
    // Leaves the boat's dependant list so the boat does not notify a deleted label.
    SetBoat(nullptr);
}

// ---------------------------------------------------------------- boat

void CSceneToyBoatInfo::SetBoat(CSceneToyBoat* boat)
{
    // Setting the same boat again does nothing, so the label is never listed twice among its
    // dependants.
    if (boat == m_Boat)
        return;
    // The old boat drops the label before the new boat lists it; a null boat only detaches.
    if (m_Boat)
        m_Boat->DependantRemoveIfPresent(this);
    m_Boat = boat;
    if (m_Boat)
        m_Boat->DependantAdd(this);
}

void CSceneToyBoatInfo::OnDependencyDestroyed(CMwNod* nod)
{
    // Clearing m_Boat makes OnCameraRender return early instead of reading the boat that went.
    if (nod == m_Boat)
        m_Boat = nullptr;
    CSceneToy::OnDependencyDestroyed(nod);
}

void CSceneToyBoatInfo::OnDependencyReleased(CMwNod* nod)
{
    // The boat's last reference went: it is deleted once we let go.
    if (nod == m_Boat)
        m_Boat = nullptr;
    CSceneToy::OnDependencyReleased(nod);
}

u32 CSceneToyBoatInfo::VirtualSet(CMwMemberPath* path, const void* value)
{
    // Only the Boat member is handled here; every other member goes to the base class.
    if (MwCurrentMemberId(path) != Member_Boat)
        return CSceneToy::VirtualSet(path, value);
    u32 result = MwParam_Ok;
    // When MwForwardPastNod takes the path, the lambda hands the write to the node's ParamSet, and
    // the result it stored is returned.
    if (MwForwardPastNod(path, m_Boat, result, [&](CMwNod& nod) { return nod.ParamSet(path, value); }))
        return result;
    // Otherwise the value is the new node itself. A null value detaches the label, while a node of
    // another class is refused with MwParam_NullOrRange and the current boat is kept.
    CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
    if (nod && !nod->IsKindOf(CSceneToyBoat::ClassId))
        return MwParam_NullOrRange;
    SetBoat(static_cast<CSceneToyBoat*>(nod));
    return MwParam_Ok;
}

// ---------------------------------------------------------------- build

CMwNodRef<CPlugFont> CSceneToyBoatInfo::LoadFont()
{
    CMwNod* nod = nullptr;
    // Only a loaded node of the font class comes back as a counted reference.
    if (LoadNodByName(FontName, nod, CPlugFont::ClassId) && nod && nod->IsKindOf(CPlugFont::ClassId))
        return CMwNodRef<CPlugFont>(static_cast<CPlugFont*>(nod));
    CMwNodRef<CMwNod> dropped(nod); // a node of another class is let go
    LogLine.Clear();
    LogLine.AppendFormat("BoatInfo: the font %s could not be loaded: the label has no text\r\n", FontName);
    LogFlush();
    // An empty reference makes Build skip the text, which leaves the text tree empty.
    return CMwNodRef<CPlugFont>();
}

void CSceneToyBoatInfo::Build(CSceneToyBoat* boat, const char* name, CPlugBitmap* bitmap)
{
    SetBoat(boat);
    const CMwNodRef<CPlugFont> font = LoadFont();

    // The name, moved by half its width.
    CPlugTree* text = new CPlugTree; // both trees owned by the solid once added
    const f32 white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // Without a font or a name, the text tree stays empty and its half-width becomes 0. The quad
    // then sits at x 0, and the screen size reference is 0.
    if (font && name)
        font->FillTextVisual(text, static_cast<u32>(std::strlen(name)), name, GmVec2{1.0f, 1.0f}, white,
                             false);
    SetLabelShader(text->GetShader());
    text->UpdateBBox(true);
    // Negative box widths count as 0. For example, a half-width of 3 puts the text at x 3 and the
    // quad at x 2.7, y 0.375, and sets the reference size to 0.08 * 6 = 0.48.
    const f32 halfWidth = text->GetBBox().m_HalfSize.x > 0.0f ? text->GetBBox().m_HalfSize.x : 0.0f;
    GmIso4 location = GmIso4Identity;
    location.SetTranslation(halfWidth, 0.0f, 0.0f);
    text->SetLocation(location);

    // The bitmap's quad beside it.
    CMwNodRef<CPlugVisualQuads> quads(new CPlugVisualQuads);
    quads->SetVertexCount(4);
    quads->SetQuadXY(0.0f, 0.0f, 0.0f, QuadWidth, QuadHeight, white, 0);
    quads->AddTexCoords(1.0f, 1.0f, 0.0f, 0.0f);
    quads->UpdateBBox();
    CPlugTree* quad = new CPlugTree;
    quad->SetVisual(quads.Get(), nullptr, false);
    quad->SetUseLocation(true);
    // The same identity rotation is reused; only the translation changes.
    location.SetTranslation(QuadOffsetPerHalfWidth * halfWidth, QuadHeight / 2.0f, 0.0f);
    quad->SetLocation(location);
    quad->UpdateBBox(true);
    CPlugShader* shader = quad->GetShader();
    SetLabelShader(shader);
    // The bitmap is bound only when the quad's shader is a material shader; otherwise no bitmap is
    // set.
    if (shader && shader->IsKindOf(CPlugShaderMaterial::ClassId))
        static_cast<CPlugShaderMaterial*>(shader)->SetMapBitmap(CPlugShaderMaterial::Map_Diffuse, bitmap, 0,
                                                                true);

    AddTree(text);
    AddTree(quad);
    // After AddTree these are plain pointers, kept for GetTextTree and GetQuadTree.
    m_TextTree = text;
    m_QuadTree = quad;

    // Constant apparent size, and no light of its own.
    auto* record = new SHmsConstantScreenSize;
    record->m_Enabled = 1;
    record->m_Active = 1;
    record->m_ReferenceSize = ReferenceSizePerWidth * 2.0f * halfWidth;
    GetItem()->SetConstantScreenSize(record);
    GetItem()->SetIsLightEmitter(false);

    // Above the boat: from the centre of the label's box, up by half the
    // boat's half-height, back by two.
    GmVec3 centre{0.0f, 0.0f, 0.0f};
    if (CPlugTree* root = GetTree())
    {
        // The bounds are updated after both trees are added, so the centre covers both the text
        // and the quad.
        root->UpdateBBox(true);
        centre = root->GetBBox().m_Center;
    }
    f32 boatHalfHeight = 0.0f;
    // Without a boat or hull tree the lift is 0. For example, a centre of (2, 0.2, 0) and a hull
    // half-height of 4 give an m_NameDelta of (2, 2.2, -2).
    if (CPlugTree* hull = boat ? boat->GetTree() : nullptr)
        boatHalfHeight = hull->GetBBox().m_HalfSize.y;
    m_NameDelta.Set(centre.x, centre.y + 0.5f * boatHalfHeight, centre.z - NameBack);
}

// ---------------------------------------------------------------- camera

void CSceneToyBoatInfo::OnCameraRender(CHmsCamera* camera, bool*)
{
    // Without a boat the label is left in its last state, neither moved nor hidden.
    if (!m_Boat)
        return;
    if (HasCamera(camera))
    {
        // Its own cameras hide it. Since this runs once per camera, the call for any other camera
        // shows it again.
        Hide();
        return;
    }
    const GmIso4* boat = m_Boat->GetLocation(nullptr);
    if (!camera || !boat)
        return;
    // The rotation is copied from the camera so the label faces it. m_NameDelta is added in world
    // axes and is not turned with the boat.
    GmIso4 location;
    location.m_Rot = camera->GetLocation().m_Rot;
    location.m_Trans = boat->m_Trans + m_NameDelta;
    SetLocation(location, nullptr);
    Show();
}

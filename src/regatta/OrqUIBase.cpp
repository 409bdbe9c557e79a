/*
 * Implements the base UI element. It copies a named solid's tree into the element, then hangs the
 * copy either under a parent element's tree or under a root tree of its own. It places the element
 * in 2D or 3D scenes and routes mouse focus, press, release and action to overridable element
 * hooks. Owner, game and boat are found by walking up the parent chain. Init must come before
 * BuildVisual, which reads the solid name and parent it stores. The position, visibility and
 * colour setters only act on trees once BuildVisual has made them. FormatTime and FormatNumber
 * write numbers under a numeric locale scope.
 */
#include "regatta/OrqUIBase.h"

#include "foundation/base/Log.h"
#include "foundation/base/NumericLocale.h"
#include "foundation/nod/MwId.h"
#include "game/GamePlayer.h"
#include "geometry/GmIso4.h"
#include "hms/HmsItem.h"
#include "hms/HmsZoneOverlay.h"
#include "plug/shader/PlugShaderGeneric.h"
#include "plug/solid/PlugSolid.h"
#include "plug/text/PlugFont.h"
#include "plug/tree/PlugTree.h"
#include "regatta/Salvorin.h"
#include "scene/Scene.h"
#include "scene/Scene2d.h"
#include "scene/Scene3d.h"
#include "scene/SceneSector.h"
#include "system/SystemNodArchive.h"

#include <cmath>

MW_REGISTER_CLASS(COrqUIBase, CControl)

// ---------------------------------------------------------------------------
// Text helpers

namespace
{
// Two digits at least, with a leading "0" below 10.
void AppendTwoDigits(CFastString& out, u32 value)
{
    // AppendFormat then writes the whole value, so 123 gives "123" without any cut.
    if (value < 10)
        out << "0";
    out.AppendFormat("%u", value);
}
} // namespace

// Example: 3725430 ms gives centi 43, total 3725 s, seconds 5, minutes 2 and hours 1. A text "x"
// thus becomes "01:02:05.43x", because the old text is appended behind the time built in a fresh
// string.
void FormatTime(CFastString& text, u32 milliseconds)
{
    // The scope is held for the whole function, so every number is written under the numeric
    // locale.
    CNumericLocaleScope locale;
    const u32 centi = (milliseconds % 1000) / 10;
    const u32 totalSeconds = milliseconds / 1000;
    const u32 seconds = totalSeconds % 60;
    const u32 minutes = (totalSeconds / 60) % 60;
    const u32 hours = totalSeconds / 3600;
    CFastString time;
    AppendTwoDigits(time, hours);
    time << ":";
    AppendTwoDigits(time, minutes);
    time << ":";
    AppendTwoDigits(time, seconds);
    time << ".";
    AppendTwoDigits(time, centi);
    time << text;
    text = time;
}

void FormatNumber(CFastString& text, f32 x, u32 decimals)
{
    CNumericLocaleScope locale;
    // The value is floored, not truncated, so a negative value moves away from zero: -1.234 with
    // one decimal gives -1.3, while 2.567 with two gives 2.56.
    const double scale = std::pow(10.0, static_cast<double>(decimals));
    const double floored = std::floor(static_cast<double>(x) * scale) / scale;
    text.SetReal(static_cast<f32>(floored), 6);
    if (decimals == 0)
        return;
    const s32 point = text.FindChar('.');
    // SetReal wrote no point, as for a whole number. The point and all the zeros are added, so 3
    // with two decimals becomes "3.00".
    if (point < 0)
    {
        text << ".";
        for (u32 i = 0; i < decimals; ++i)
            text << "0";
        return;
    }
    // Digits already after the point count toward the decimals. "2.5" with three decimals has one,
    // so two zeros follow, giving "2.500".
    for (u32 after = text.GetLength() - static_cast<u32>(point) - 1; after < decimals; ++after)
        text << "0";
}

// ---------------------------------------------------------------------------
// Construction

COrqUIBase::COrqUIBase()
{
    // Whatever CControl set, the element takes focus and mouse focus but is kept out of
    // select-focus navigation and out of the 2D, path-bound and menu-plane modes.
    u32 flags = GetFlags();
    flags |= Flag_CanHaveFocus | Flag_IsMouseFocus;
    flags &= ~(Flag_IsSelectFocusable | Flag_2D | Flag_BoundByPath | Flag_MenuPlane);
    SetFlags(flags);
}

// Detaching happens only when all of these hold: the element has a parent, its tree still sits
// under a parent tree, and its own solid holds that very tree. A top element's root tree stays
// with its solid.
COrqUIBase::~COrqUIBase()
{
    // An element's tree hangs under its parent's tree, which owns it: the
    // element's own solid lets it go without deleting it.
    if (m_ParentElement && m_ElementTree && m_ElementTree->GetParent() && GetItem())
        if (CPlugSolid* solid = GetItem()->GetSolid(); solid && solid->GetTree() == m_ElementTree)
            static_cast<void>(solid->DetachTree());
}

// ---------------------------------------------------------------------------
// Building

void COrqUIBase::Init(const char* solidName, COrqUIBase* parent, u32 styleFlags)
{
    // A null solid name is kept as empty. Nothing is built here; BuildVisual reads these fields
    // later.
    m_SolidName = solidName ? solidName : "";
    m_ParentElement = parent;
    m_StyleFlags = styleFlags;
}

// Loads the solid named at Init and clones its tree into m_ElementTree. The copy then either hangs
// under the parent element's tree and joins the parent's scene, or, for a top element, is wrapped
// in a new root tree that gets the default font if none is set. A failed load, a wrong class or a
// missing source tree returns before any tree changes.
void COrqUIBase::BuildVisual()
{
    CMwNod* loaded = nullptr;
    // The load asks for a CPlugSolid, and the kind is checked again before the cast.
    if (!LoadNodByName(m_SolidName.GetText(), loaded, CPlugSolid::ClassId) || !loaded ||
        !loaded->IsKindOf(CPlugSolid::ClassId))
        return;
    {
        // The loaded solid goes as soon as its tree is copied.
        CMwNodRef<CMwNod> solid(loaded);
        CPlugTree* source = static_cast<CPlugSolid*>(loaded)->GetTree();
        if (!source)
            return;
        m_ElementTree = source->Clone();
    }
    if (!m_ElementTree)
        return;

    if (m_ParentElement)
    {
        // Built again: the previous copy stays with the parent's tree that
        // holds it, out of this element's solid.
        if (GetItem())
            if (CPlugSolid* own = GetItem()->GetSolid(); own && own->GetTree() && own->GetTree()->GetParent())
                static_cast<void>(own->DetachTree());
        // Without a parent tree, the copy only hangs on this element's own solid through SetTree.
        if (CPlugTree* parentTree = m_ParentElement->GetElementTree())
            parentTree->AddChild(m_ElementTree);
        SetTree(m_ElementTree);
        // The element joins the scene its parent is in. A parent not yet placed passes null, which
        // only detaches this element.
        PlaceInScene(m_ParentElement->GetSceneField());
        return;
    }

    // The root tree wraps the element tree, so SetPosition moves the whole element while
    // SetElementPosition moves the inner tree.
    m_RootTree = new CPlugTree;
    m_RootTree->AddChild(m_ElementTree);
    SetTree(m_RootTree);
    if (!m_Font)
        SetFontByName(DefaultFontName);
}

// ---------------------------------------------------------------------------
// Scenes

void COrqUIBase::AttachTo2dScene(CScene2d* scene)
{
    CMwNodRef<COrqUIBase> keep(this); // a scene may hold the last reference
    // Detaching first keeps the element out of two 2D scenes at once. A null scene only detaches.
    if (m_Scene2d)
        m_Scene2d->DetachMobil(this);
    m_Scene2d = scene;
    if (!scene)
        return;
    // The overlay zone's z-buffer is switched on at every attach.
    scene->AddMobil(this, GmIso4Identity);
    if (CHmsZoneOverlay* overlay = scene->GetOverlayZone())
        overlay->m_UseZBuffer = 1;
}

// A 3D scene takes the element into its first sector, if it has one; a 2D scene takes it into its
// single sector. Any other scene kind, or a 3D scene without sectors, leaves the element recorded
// in m_Scene but in no sector.
void COrqUIBase::PlaceInScene(CScene* scene)
{
    CMwNodRef<COrqUIBase> keep(this);
    if (m_Scene)
        m_Scene->DetachMobil(this);
    m_Scene = scene;
    if (!scene)
        return;
    CSceneSector* sector = nullptr;
    if (scene->IsKindOf(CScene3d::ClassId))
    {
        auto* scene3d = static_cast<CScene3d*>(scene);
        if (scene3d->GetSectorCount() != 0)
            sector = scene3d->GetSector(0);
    }
    else if (scene->IsKindOf(CScene2d::ClassId))
        sector = static_cast<CScene2d*>(scene)->GetSector();
    if (sector)
        sector->AddMobil(this, GmIso4Identity);
}

// ---------------------------------------------------------------------------
// Trees, fonts, placement and colour

CPlugTree* COrqUIBase::FindElementTree(const char* name) const
{
    // Lookup uses the identifier made from the name and searches from the element tree down.
    // Before BuildVisual, or for a null name, the answer is null.
    if (!m_ElementTree || !name)
        return nullptr;
    return m_ElementTree->FindById(MwId::CreateFromName(name));
}

// Without a tree nothing happens, not even the update of m_Shown, so ToggleShown keeps flipping
// from the old state.
void COrqUIBase::SetShown(bool shown)
{
    if (!m_ElementTree)
        return;
    m_ElementTree->SetFlag(CPlugTree::Flag_IsVisible, shown);
    m_Shown = shown;
}

void COrqUIBase::SetFont(CPlugFont* font)
{
    m_Font = font;
}

void COrqUIBase::SetFontByName(const char* name)
{
    if (!name || !*name)
        return;
    CMwNod* loaded = nullptr;
    const bool ok = LoadNodByName(name, loaded, CPlugFont::ClassId);
    CMwNodRef<CMwNod> held(loaded); // a node of another class goes here
    // Only a loaded node of the font class replaces the font. Any failure leaves the current font
    // as it is.
    if (ok && loaded && loaded->IsKindOf(CPlugFont::ClassId))
        SetFont(static_cast<CPlugFont*>(loaded));
}

void COrqUIBase::RefreshBBox()
{
    if (m_ElementTree)
        m_ElementTree->UpdateBBox(false);
}

// The position is stored even without a tree but applied only to a tree that exists. BuildVisual
// does not apply a stored position by itself.
void COrqUIBase::SetPosition(const GmVec3& position)
{
    m_Position = position;
    CPlugTree* tree = m_RootTree ? m_RootTree : m_ElementTree;
    if (!tree)
        return;
    tree->SetUseLocation(true);
    tree->SetLocationTranslation(position);
}

void COrqUIBase::SetElementPosition(const GmVec3& position)
{
    m_Position = position;
    if (!m_ElementTree)
        return;
    m_ElementTree->SetUseLocation(true);
    m_ElementTree->SetLocationTranslation(position);
}

// Changes only the height. It moves the element tree, not the root tree, unlike SetPosition.
void COrqUIBase::SetPositionY(f32 y)
{
    m_Position.y = y;
    SetElementPosition(m_Position);
}

CPlugShader* COrqUIBase::GetShader() const
{
    return m_ElementTree ? m_ElementTree->GetShader() : nullptr;
}

void COrqUIBase::SetShader(CPlugShader* shader)
{
    if (m_ElementTree && shader)
        m_ElementTree->SetShader(shader);
}

// Only a generic shader takes the colour, and alpha is stored but given to no shader. The stored
// colour is written only when a tree exists, even if the shader is of another kind.
void COrqUIBase::SetColour(f32 r, f32 g, f32 b, f32 a)
{
    if (!m_ElementTree)
        return;
    CPlugShader* shader = m_ElementTree->GetShader();
    if (shader && shader->IsKindOf(CPlugShaderGeneric::ClassId))
    {
        auto* generic = static_cast<CPlugShaderGeneric*>(shader);
        generic->SetUseAmbientDiffuse(false, false);
        const f32 rgb[3] = {r, g, b};
        generic->SetEmissive(true, rgb, false);
    }
    m_Colour[0] = r;
    m_Colour[1] = g;
    m_Colour[2] = b;
    m_Colour[3] = a;
}

// ---------------------------------------------------------------------------
// Owner

CGamePlayer* COrqUIBase::GetOwner() const
{
    // Checks this element first, then each parent, and returns the first owner set. With no owner
    // anywhere up the chain the answer is null, and GetPlayerUI, GetGame and GetBoat then answer
    // null too.
    for (const COrqUIBase* element = this; element; element = element->m_ParentElement)
        if (element->m_Owner)
            return element->m_Owner;
    return nullptr;
}

CGameUIPlayer* COrqUIBase::GetPlayerUI() const
{
    CGamePlayer* owner = GetOwner();
    return owner ? owner->GetUI() : nullptr;
}

CGameApp* COrqUIBase::GetGame() const
{
    CGamePlayer* owner = GetOwner();
    return owner ? owner->GetGame() : nullptr;
}

CSalvorin* COrqUIBase::GetSalvorin() const
{
    return CSalvorin::FromGame(GetGame());
}

CSceneMobil* COrqUIBase::GetBoat() const
{
    CGamePlayer* owner = GetOwner();
    return owner ? owner->GetMobil() : nullptr;
}

// ---------------------------------------------------------------------------
// Mouse routing

void COrqUIBase::SetPickedItem(CPlugTree* tree)
{
    // Moving the pick to another tree drops focus, so a later press cannot reach the element left
    // behind. Picking the same tree keeps the focus.
    if (tree != GetPickedItem())
        SetFocusedElement(nullptr);
    CControl::SetPickedItem(tree);
}

void COrqUIBase::OnPress(CScenePickEvent*)
{
    // A press with nothing focused is ignored. The pressed element is remembered so the release
    // goes to it even if focus moves meanwhile.
    if (!m_FocusedElement)
        return;
    m_PressedElement = m_FocusedElement;
    OnElementPress(m_PressedElement);
}

void COrqUIBase::OnRelease(CScenePickEvent*)
{
    if (!m_PressedElement)
        return;
    // Kept in a local so the hook still gets the element, since m_PressedElement is cleared
    // afterwards. A release without a press does nothing.
    COrqUIBase* pressed = m_PressedElement;
    OnElementRelease(pressed);
    m_PressedElement = nullptr;
}

void COrqUIBase::DoAction()
{
    // The action goes to the focused element; with nothing focused, no hook runs.
    if (m_FocusedElement)
        OnElementAction(m_FocusedElement);
}

// The hooks do nothing at this level; subclasses override them.
void COrqUIBase::OnElementAction(COrqUIBase*) {}
void COrqUIBase::OnElementPress(COrqUIBase*) {}
void COrqUIBase::OnElementRelease(COrqUIBase*) {}

void COrqUIBase::SetFocusedElement(COrqUIBase* element)
{
    // Stored without a check and held weak, like the pressed element.
    m_FocusedElement = element;
}

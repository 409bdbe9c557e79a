/*
 * Presents a bound array member as a column of generated element controls. CanBindMember accepts
 * only exact arrays or fast buffers of five element kinds. RefreshValue reads the member through
 * the bound path and counts its entries. When the count or element kind differs from m_ShownCount
 * and m_ShownType, it rebuilds one check box or label per entry, binds each to its own indexed
 * path, hands them to the layer and lays them out. BuildVisual adds a grey quad that FitBackground
 * then stretches over the layer's box, and Archive keeps the real children out of the chunk loop.
 */
#include "control/ControlList.h"

#include "control/ControlCheck.h"
#include "control/ControlLabel.h"
#include "control/ControlLayerList.h"
#include "control/ControlText.h"
#include "foundation/param/MwMemberInfo.h"
#include "foundation/param/MwParamValueOps.h"
#include "geometry/GmBox.h"
#include "hms/HmsItem.h"
#include "plug/visual/PlugVisualQuads2D.h"
#include "scene/SceneNodList.h"
#include "scene/SceneSector.h"

MW_REGISTER_CLASS(CControlList, CControlContainer)

namespace
{
// Used both for the placeholder quad of BuildVisual and for every refit in FitBackground.
constexpr CPlugVisualQuads2D::Color Grey = {0.25f, 0.25f, 0.25f, 1.f};

// Whether an array of that element code is shown by the list.
bool IsListedElement(u32 elementCode)
{
    // These codes must match the cases ContainerCount can count; a code accepted here but not
    // counted there would bind and always show zero entries.
    switch (elementCode)
    {
    case EMwType_Bool:
    case EMwType_Integer:
    case EMwType_Natural:
    case EMwType_Real:
    case EMwType_String:
        return true;
    default:
        return false;
    }
}

// The entry count of a container of element code Base in a form.
template <u32 Base>
u32 CountOf(EMwContainerForm form, const void* container)
{
    using Element = typename TMwValueOps<Base>::Value;
    // ContainerCount lets only the two forms through, so anything that is not an exact array is
    // read as a fast buffer.
    if (form == EMwForm_ExactArray)
        return static_cast<const CExactArray<Element>*>(container)->GetCount();
    return static_cast<const CFastBuffer<Element>*>(container)->GetCount();
}

// The entry count of a container the member read gave; 0 for a form or an
// element the list does not show.
u32 ContainerCount(u32 typeCode, const void* container)
{
    // Example: a fast buffer of reals has form FastBuffer and base code Real, so
    // CountOf<EMwType_Real> reads it as a CFastBuffer of the real value type. A null container or
    // another form gives 0, and RefreshValue then shows no elements.
    const EMwContainerForm form = MwContainerForm(typeCode);
    if (!container || (form != EMwForm_ExactArray && form != EMwForm_FastBuffer))
        return 0;
    switch (MwContainerBaseCode(typeCode))
    {
    case EMwType_Bool:
        return CountOf<EMwType_Bool>(form, container);
    case EMwType_Integer:
        return CountOf<EMwType_Integer>(form, container);
    case EMwType_Natural:
        return CountOf<EMwType_Natural>(form, container);
    case EMwType_Real:
        return CountOf<EMwType_Real>(form, container);
    case EMwType_String:
        return CountOf<EMwType_String>(form, container);
    default:
        return 0;
    }
}

// Sets the children list aside for the life of a chunk loop and puts it
// back after, whatever the loop did (a failed read included): children a
// file gave meanwhile are released.
class CChildrenAside
{
public:
    CChildrenAside(CControlContainer& owner, CFastBuffer<CControl*>& list) : m_Owner(owner), m_List(list)
    {
        // The member list is left empty for the loop, and the real children wait in m_Kept.
        std::swap(m_Kept, m_List);
    }
    ~CChildrenAside()
    {
        // Runs on every exit, an exception included. Whatever the chunks put in the list is
        // released before the kept children are swapped back.
        SceneListReleaseAll(m_List,
                            [this](CControl* child)
                            {
                                // A child that was given another parent meanwhile keeps it; only a
                                // parent still pointing at the list is cleared.
                                if (child->GetParent() == &m_Owner)
                                    child->SetParent(nullptr);
                            });
        std::swap(m_Kept, m_List);
    }
    CChildrenAside(const CChildrenAside&) = delete;
    CChildrenAside& operator=(const CChildrenAside&) = delete;

private:
    CControlContainer& m_Owner;
    CFastBuffer<CControl*>& m_List;
    CFastBuffer<CControl*> m_Kept;
};
} // namespace

CControlList::CControlList()
{
    SetFlag(Flag_BoundByPath, true);
    // The new list layer is held by a counted reference while SetLayer receives it.
    SetLayer(CMwNodRef<CControlLayer>(new CControlLayerList).Get());
}

CControlList::~CControlList() = default;

u32 CControlList::Archive(CClassicArchive& ar)
{
    // Its destructor restores the children after the base Archive, whatever that returns.
    CChildrenAside aside(*this, GetChildList());
    return CControlContainer::Archive(ar);
}

bool CControlList::CanBindMember()
{
    const CMwMemberInfo* member = GetBindableMember();
    if (!member)
        return false;
    const EMwContainerForm form = MwContainerForm(member->m_TypeCode);
    return (form == EMwForm_ExactArray || form == EMwForm_FastBuffer) &&
           IsListedElement(MwContainerBaseCode(member->m_TypeCode));
}

// Left empty: the list itself does nothing while focused.
void CControlList::UpdateFocused() {}

void CControlList::BuildVisual()
{
    CControlContainer::BuildVisual();
    // A control with a solid of its own gets no grey background.
    if (HasFlag(Flag_HasSolid))
        return;
    // The quad is made once and kept across builds. Each build resets it to a 0.1 by 0.1 square at
    // the origin until FitBackground sizes it.
    if (!m_Background)
    {
        m_Background = new CPlugVisualQuads2D;
        m_Background->SetQuadCount(1);
    }
    m_Background->SetQuadCentered(0.f, 0.f, 0.1f, 0.1f, Grey, 0);
    AddVisual(m_Background.Get());
    if (CHmsItem* item = GetItem())
        item->SetPickable();
}

void CControlList::FitBackground()
{
    // Without a background, children or layer nothing is fitted, and the quad keeps its last size.
    if (!m_Background || GetChildCount() == 0 || !GetLayer())
        return;
    // Starts from a zero box, so the result stays defined if GetBox leaves fields unset.
    GmBox box;
    box.m_Center = GmVec3{0.f, 0.f, 0.f};
    box.m_HalfSize = GmVec3{0.f, 0.f, 0.f};
    GetLayer()->GetBox(box);
    // Full sizes are twice the half-sizes: a box with half-size 0.3 by 0.5 gives a 0.6 by 1.0 quad
    // on the box centre.
    m_Background->SetQuadCentered(box.m_Center.x, box.m_Center.y, 2.f * box.m_HalfSize.x,
                                  2.f * box.m_HalfSize.y, Grey, 0);
}

void CControlList::RefreshValue()
{
    CMwNod* nod = GetNod();
    CMwMemberPath& path = GetMemberPath();
    // Without a node or a path nothing changes, and the background is not refitted either.
    if (!nod || path.GetCount() == 0)
        return;
    const CMwMemberInfo* member = GetBindableMember();
    if (!member)
        return;
    CMwValueHolder value;
    // The cursor is reset before the read so it starts at the first step, and again after so later
    // users of the path find it at its start.
    path.ResetCursor();
    const u32 read = nod->ParamGet(&path, &value);
    path.ResetCursor();
    if (read != MwParam_Ok)
        return;
    const u32 count = ContainerCount(member->m_TypeCode, value.m_Value);
    const s32 type = static_cast<s32>(MwContainerBaseCode(member->m_TypeCode));
    // m_ShownType starts at -1, so the first successful read always rebuilds, even for an empty
    // array (no element is made, but the shown state is recorded).
    if (count != m_ShownCount || type != m_ShownType)
    {
        RemoveAllChilds();
        // Keeps the bound node counted while every element binds to it.
        CMwNodRef<CMwNod> keep = nod;
        for (u32 i = 0; i < count; ++i)
        {
            CMwNodRef<CControl> element;
            // Bools get a check box; every other listed kind gets a label.
            if (type == EMwType_Bool)
                element = new CControlCheck;
            else
            {
                CMwNodRef<CControlLabel> label = new CControlLabel;
                label->SetLabelAndFont(label->GetLabel().GetText(), nullptr, label->GetHeight(),
                                       label->GetRatioXY());
                element = label.Get();
            }
            CMwMemberPath elementPath;
            // Built from the list's path, then extended with index i, so entry 2 binds to the
            // array's path followed by index 2.
            elementPath.CopyFrom(path, 1);
            elementPath.Append(i, MwPathKind_Index);
            element->SetBinding(nod, elementPath);
            // The element takes the list's 2D flag before it builds its visual.
            element->SetFlag(Flag_2D, HasFlag(Flag_2D));
            element->BuildVisual();
            if (CSceneSector* sector = GetSector())
                sector->AddMobil(element.Get(), GmIso4Identity);
            // Through the layer when there is one, so the layout positions it; otherwise it
            // becomes a plain child.
            if (GetLayer())
                GetLayer()->AddChild(element.Get());
            else
                AppendChild(element.Get());
        }
        // Recorded only after all elements exist; the next refresh compares against these values.
        m_ShownCount = count;
        m_ShownType = type;
        if (GetLayer())
        {
            CMwNodRef<CControlLayer> layer = GetLayer();
            layer->DoLayout(false);
        }
    }
    // Refitted after every successful read, with or without a rebuild.
    FitBackground();
}

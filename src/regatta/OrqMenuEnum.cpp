/*
 * Lets the user pick one value of an enumeration. With a main solid, it draws that choice as a
 * turning 3D wheel built from an instance of the solid; without one, it defers to CControlEnum
 * throughout. Member writes and archive reads go through SetMainSolid and SetReadOnlyShader, which
 * rebuild or re-apply only on a real change. BuildVisual instantiates the solid, finds the named
 * trees, collects the faces once per instance and writes the values inside GetWindow onto them
 * through PlaceTextOnFace. DoAction steps the value, moves m_WheelPosition and installs a command
 * whose StepAnimation call, made each update, interpolates the wheel angle over TurnDuration and
 * rebuilds the visual at rest.
 */
#include "regatta/OrqMenuEnum.h"

#include "control/ControlArchive.h"
#include "control/ControlEffectClock.h"
#include "control/ControlMemberWrite.h"
#include "control/ControlText.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/param/MwMemberSteps.h"
#include "geometry/GmIso4.h"
#include "geometry/GmMat3.h"
#include "hms/HmsItem.h"
#include "plug/shader/PlugShader.h"
#include "plug/solid/PlugSolid.h"
#include "plug/text/PlugFont.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualIndexedTriangles.h"
#include "regatta/OrqMenuUtil.h"

#include <algorithm>
#include <cstring>

MW_REGISTER_CLASS(COrqMenuEnum, CControlEnum)

struct COrqMenuEnum::SMwMembers
{
    using C = COrqMenuEnum;
    // GetSet members are answered and stored through VirtualGet/VirtualSet, since they have no
    // field; ReadSet members are read from their field but written through VirtualSet so the
    // visual can follow.
    static constexpr u32 GetSet = MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet;
    static constexpr u32 ReadSet = MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet;
    static inline CMwMemberInfo Label =
        MwMemberValue(EMwType_String, MemberLabel, "Label", MW_FIELD(C, m_Label), "Label", ReadSet);
    static inline CMwMemberInfoClass MainSolid =
        MwMemberClass(MemberMainSolid, "MainSolid", MW_NO_FIELD, "Main Solid", GetSet, MwToolFlags_Default,
                      &CPlugSolid::s_MwClassInfo);
    // No virtual flags: a write lands on the field directly and rebuilds nothing, so a new count
    // only matters to the next face search and the next turn.
    static inline CMwMemberInfo NbEnumObjects =
        MwMemberValue(EMwType_Natural, MemberNbEnumObjects, "NbEnumObjects", MW_FIELD(C, m_NbEnumObjects),
                      "NbEnumObjects", MwAccess_Read | MwAccess_Write);
    static inline CMwMemberInfoClass FocusShader =
        MwMemberClass(MemberFocusShader, "FocusShader", MW_NO_FIELD, "Focus Shader", GetSet,
                      MwToolFlags_Default, &CPlugShader::s_MwClassInfo);
    static inline CMwMemberInfoClass ReadOnlyShader =
        MwMemberClass(MemberReadOnlyShader, "ReadOnlyShader", MW_NO_FIELD, "ReadOnly Shader", GetSet,
                      MwToolFlags_Default, &CPlugShader::s_MwClassInfo);
    static inline CMwMemberInfo* const Table[] = {&Label, &MainSolid, &NbEnumObjects, &FocusShader,
                                                  &ReadOnlyShader};
};
MW_REGISTER_MEMBERS(COrqMenuEnum, COrqMenuEnum::SMwMembers::Table)

namespace
{
// A full turn, split into m_NbEnumObjects equal steps by StepAnimation.
constexpr f32 TwoPi = 2.f * ControlEffectPi;

// k when the name is "Enum" followed by the decimal k (no sign, no leading
// zero), 0 otherwise or beyond the limit.
u64 FaceNumber(const char* name, u64 limit)
{
    // Example: "Enum" alone or "EnumDecr" fails here on name[4]; "Enum05" fails because of its
    // leading zero.
    if (!name || std::strncmp(name, "Enum", 4) != 0 || name[4] < '1' || name[4] > '9')
        return 0;
    u64 k = 0;
    for (const char* c = name + 4; *c; ++c)
    {
        if (*c < '0' || *c > '9')
            return 0;
        k = k * 10 + static_cast<u64>(*c - '0');
        // Checked after each digit: with limit 8, "Enum12" reaches 1 and then 12 and returns 0.
        // The limit passed here is a u32, so k cannot overflow a u64 before this test.
        if (k > limit)
            return 0;
    }
    return k;
}
} // namespace

COrqMenuEnum::COrqMenuEnum() : m_Label("Label") {}

COrqMenuEnum::~COrqMenuEnum()
{
    // Only set once a turn has been started.
    if (m_TurnCmd)
        m_TurnCmd->Uninstall();
}

// ---------------------------------------------------------------------------
// Members and chunk

u32 COrqMenuEnum::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    // The three node members have no field, so they are answered from their references.
    switch (MwCurrentMemberId(path))
    {
    case MemberMainSolid:
        return MwAnswerNod(path, out, m_MainSolid.Get());
    case MemberFocusShader:
        return MwAnswerNod(path, out, m_FocusShader.Get());
    case MemberReadOnlyShader:
        return MwAnswerNod(path, out, m_ReadOnlyShader.Get());
    default:
        return CControlEnum::VirtualGet(path, out);
    }
}

u32 COrqMenuEnum::VirtualSet(CMwMemberPath* path, const void* value)
{
    bool replaced = false;
    switch (MwCurrentMemberId(path))
    {
    case MemberLabel:
    {
        if (!value)
            return MwParam_NullOrRange;
        // The member step is consumed from the path before the value is stored.
        path->Pop(nullptr);
        m_Label = *static_cast<const CFastString*>(value);
        // Rewrites the label text on the wheel.
        UpdateVisual();
        return MwParam_Ok;
    }
    case MemberMainSolid:
    {
        // Works on a copy. If m_MainSolid were written in place, SetMainSolid would find the same
        // pointer, return early and never rebuild.
        CMwNodRef<CPlugSolid> slot = m_MainSolid;
        const u32 result = ControlSetNodMember(path, value, slot, CPlugSolid::ClassId, replaced);
        if (replaced)
            SetMainSolid(slot.Get());
        return result;
    }
    // Stored directly. SetPickedItem and ApplyArrowsReadOnly read it when they next run.
    case MemberFocusShader:
        return ControlSetNodMember(path, value, m_FocusShader, CPlugShader::ClassId, replaced);
    case MemberReadOnlyShader:
        return ControlSetNodMember(path, value, m_ReadOnlyShader, CPlugShader::ClassId, replaced);
    default:
        return CControlEnum::VirtualSet(path, value);
    }
}

u32 COrqMenuEnum::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // Any other chunk id belongs to CControlEnum.
    if (chunkId != ClassId)
        return CControlEnum::ArchiveChunk(ar, chunkId);
    // The nodes are read into copies so the setters below still see the old values and can detect
    // a change. SetReadOnlyShader, for instance, needs them to take the old override off the
    // arrows.
    CMwNodRef<CPlugSolid> solid = m_MainSolid;
    CMwNodRef<CPlugShader> focus = m_FocusShader;
    CMwNodRef<CPlugShader> readOnly = m_ReadOnlyShader;
    // The field order is the chunk's layout: label, solid, count, focus shader, read-only shader.
    // Reordering these calls breaks existing archives.
    ar.ArchiveString(&m_Label);
    ControlArchiveRef(ar, solid, CPlugSolid::ClassId);
    ar.ArchiveNat32(&m_NbEnumObjects);
    ControlArchiveRef(ar, focus, CPlugShader::ClassId);
    ControlArchiveRef(ar, readOnly, CPlugShader::ClassId);
    // After a write the members are unchanged, so only a read applies the copies.
    if (!ar.IsWriting())
    {
        SetMainSolid(solid.Get());
        SetWheelFocusShader(focus.Get());
        SetReadOnlyShader(readOnly.Get());
    }
    return 0;
}

void COrqMenuEnum::SetMainSolid(CPlugSolid* solid)
{
    // The same solid again neither rebuilds nor loses the current instance.
    if (solid == m_MainSolid.Get())
        return;
    m_MainSolid = solid;
    // The rebuild runs only while the chooser is in a sector; otherwise the next build picks up
    // the new solid.
    if (GetSector())
        UpdateVisual();
}

void COrqMenuEnum::SetWheelFocusShader(CPlugShader* shader)
{
    m_FocusShader = shader;
}

void COrqMenuEnum::SetReadOnlyShader(CPlugShader* shader)
{
    if (shader == m_ReadOnlyShader.Get())
        return;
    // The old shader's override is taken off both arrows before the swap, since afterwards nothing
    // holds it to remove.
    if (m_ReadOnlyShader)
        for (CPlugTree* arrow : {m_DecrTree.Get(), m_IncrTree.Get()})
            if (arrow)
                arrow->RemoveShaderOverride(m_ReadOnlyShader.Get());
    m_ReadOnlyShader = shader;
    ApplyArrowsReadOnly();
}

// ---------------------------------------------------------------------------
// The wheel

void COrqMenuEnum::FindFaces(CPlugTree* tree)
{
    if (!tree)
        return;
    std::vector<std::pair<u64, CPlugTree*>> found;
    // Depth-first with an explicit stack. Children are pushed last to first, so child 0 is visited
    // first.
    std::vector<CPlugTree*> stack{tree};
    while (!stack.empty())
    {
        CPlugTree* node = stack.back();
        stack.pop_back();
        for (u32 i = node->GetChildCount(); i-- > 0;)
            if (CPlugTree* child = node->GetChild(i))
                stack.push_back(child);
        // The root and nodes without a name id are never faces.
        if (!node->GetParent() || !node->GetId().IsName())
            continue;
        const CFastString name = node->GetId().GetName();
        // k is between 1 and m_NbEnumObjects; names beyond the count are ignored.
        if (const u64 k = FaceNumber(name.GetText(), m_NbEnumObjects))
            found.emplace_back(k, node);
    }
    // The stable sort keeps traversal order among equal numbers, so the first node found for each
    // k is the one kept below.
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    u64 last = 0;
    for (const auto& [k, node] : found)
    {
        // Example: Enum1, Enum3, Enum3 give two faces, Enum1 and the first Enum3. A missing number
        // leaves no gap, so face index c is not always k - 1.
        if (k == last)
            continue;
        m_Faces.emplace_back(node);
        last = k;
    }
}

CPlugTree* COrqMenuEnum::TextTreeBeside(CPlugTree* face, const char* name)
{
    // A face without a parent gets no text tree, and the caller skips it.
    CPlugTree* parent = face ? face->GetParent() : nullptr;
    if (!parent)
        return nullptr;
    CPlugTree* text = nullptr;
    for (u32 i = 0; i < parent->GetChildCount() && !text; ++i)
        if (CPlugTree* child = parent->GetChild(i); child && OrqMenuHasName(child->GetId(), name))
            text = child;
    if (!text)
    {
        // The new tree is attached under the face's parent, so it moves with the wheel.
        text = new CPlugTree;
        text->SetIdName(name);
        parent->AddChild(text);
    }
    // Called on every build, so a tree is kept only once.
    if (std::none_of(m_TextTrees.begin(), m_TextTrees.end(),
                     [text](const CMwNodRef<CPlugTree>& kept) { return kept.Get() == text; }))
        m_TextTrees.emplace_back(text);
    return text;
}

void COrqMenuEnum::GetWindow(s32& lo, s32& hi) const
{
    // Three faces at rest (offsets -1 to 1). During a turn, one more face on the side the wheel
    // comes from: a turn with m_Direction 1 shows -2 to 1.
    lo = m_Turning && m_Direction > 0 ? -2 : -1;
    hi = m_Turning && m_Direction < 0 ? 2 : 1;
    const u32 count = GetValueCount();
    // A wrapping list, or an empty one, keeps the full window.
    if (GetWrap() || count == 0)
        return;
    // Clamps so current + offset stays inside 0 to count - 1. Example: count 5, current 4, turning
    // with m_Direction 1 gives lo -2, hi 0.
    const u32 current = GetEnumIndex();
    if (current == count - 1)
        hi = 0;
    else if (current + 2 == count)
        hi = 1;
    if (current == 0)
        lo = 0;
    else if (current == 1)
        lo = -1;
}

void COrqMenuEnum::BuildVisual()
{
    // Without a main solid the chooser is drawn as a plain enum.
    if (!m_MainSolid)
    {
        CControlEnum::BuildVisual();
        return;
    }
    CPlugSolid* solid = GetItem() ? GetItem()->GetSolid() : nullptr;
    // A new instance is made only when the mobil's solid is missing or is not an instance of the
    // main solid, so a rebuild keeps the current wheel and its angle.
    if (!solid || solid->GetModel() != m_MainSolid.Get())
    {
        CMwNodRef<CPlugSolid> instance = m_MainSolid->Instantiate();
        SetSolid(instance.Get());
        SetFlag(Flag_HasSolid, false);
        CPlugTree* root = instance->GetTree();
        m_LabelTree = OrqMenuFindTree(root, "Label");
        m_EnumTree = OrqMenuFindTree(root, "Enum");
        m_DecrTree = OrqMenuFindTree(root, "EnumDecr");
        m_IncrTree = OrqMenuFindTree(root, "EnumIncr");
        // Faces and text trees of the former instance are dropped; they are found again in the new
        // one.
        m_Faces.clear();
        m_TextTrees.clear();
    }
    ApplyArrowsReadOnly();
    if (m_LabelTree)
        PlaceTextOnFace(m_Label.GetText(), TextTreeBeside(m_LabelTree.Get(), "LabelTree"), m_LabelTree.Get());
    const u32 count = GetValueCount();
    // With no values, only the label is written.
    if (count == 0)
        return;
    if (m_Faces.empty())
        FindFaces(GetTree());
    const s32 n = static_cast<s32>(m_Faces.size());
    const s32 h = n / 2;
    s32 lo = 0;
    s32 hi = 0;
    GetWindow(lo, hi);
    const s32 current = static_cast<s32>(GetEnumIndex());
    for (s32 c = 0; c < n; ++c)
    {
        CPlugTree* face = m_Faces[static_cast<u32>(c)].Get();
        CFastString name;
        name.Format("EnumTree%d", c + 1);
        CPlugTree* text = TextTreeBeside(face, name.GetText());
        if (!text)
            continue;
        // d is face c's offset from the wheel position, folded into about -h to h. Example: 8
        // faces, h 4, position 7, c 0: -7 stays -7 after %, then +8 gives 1, so face 0 shows the
        // next value.
        s64 d = static_cast<s64>(c) - static_cast<s64>(m_WheelPosition);
        d %= n;
        if (d > h)
            d -= n;
        else if (d < -h)
            d += n;
        // Faces outside the window keep only a hidden text tree.
        if (d >= lo && d <= hi)
            PlaceTextOnFace(GetValueText(current + static_cast<s32>(d)), text, face);
        else
            text->SetFlag(CPlugTree::Flag_IsVisible, false);
    }
}

void COrqMenuEnum::ApplyArrowsReadOnly()
{
    const bool readOnly = IsReadOnly();
    for (CPlugTree* arrow : {m_DecrTree.Get(), m_IncrTree.Get()})
    {
        if (!arrow)
            continue;
        // A read-only wheel's arrows cannot be picked.
        arrow->SetFlag(CPlugTree::Flag_IsPickable, !readOnly);
        // An arrow that was highlighted when the chooser became read-only loses its focus
        // override.
        if (readOnly && m_FocusShader)
            arrow->RemoveShaderOverride(m_FocusShader.Get());
        // Without a read-only shader, only pickability follows the flag.
        if (!m_ReadOnlyShader)
            continue;
        if (readOnly)
            arrow->AddShaderOverride(m_ReadOnlyShader.Get());
        else
            arrow->RemoveShaderOverride(m_ReadOnlyShader.Get());
    }
}

void COrqMenuEnum::PlaceTextOnFace(const char* text, CPlugTree* textTree, CPlugTree* face)
{
    // Both trees are needed, and the face must be indexed triangles, whose vertices give the
    // frame.
    CPlugVisual* visual = face && textTree ? face->GetVisual() : nullptr;
    if (!visual || !visual->IsKindOf(CPlugVisualIndexedTriangles::ClassId))
        return;
    auto* triangles = static_cast<CPlugVisualIndexedTriangles*>(visual);
    const CFastBuffer<u16>& indices = triangles->GetIndices();
    const u32 indexCount = indices.GetCount();
    // Only faces of 6 or 12 indices are accepted; any other shape leaves the text as it was.
    if (indexCount != 6 && indexCount != 12)
        return;
    const u32 vertexCount = triangles->GetVertexCount();
    const CPlugVertex* vertices = triangles->GetVertices();
    // Every index is checked before a vertex is read through it.
    for (u32 i = 0; i < indexCount; ++i)
        if (indices[i] >= vertexCount)
            return;
    const auto at = [&](u32 k) { return vertices[indices[k]].m_Position; };
    GmVec3 origin, across, up;
    // With 12 indices the frame comes from the second half: origin at index 6, across toward index
    // 8, up from index 7 toward the origin.
    if (indexCount == 12)
    {
        origin = at(6);
        across = at(8) - origin;
        up = origin - at(7);
    }
    else
    {
        origin = at(0);
        across = at(1) - origin;
        up = at(2) - origin;
    }
    // A degenerate edge is left unnormalized rather than divided by a near-zero length.
    if (across.GetSquaredLength() > 1e-10f)
        across.Normalize();
    if (up.GetSquaredLength() > 1e-10f)
        up.Normalize();
    // The face's normal becomes the text's direction, and the across edge is passed as its up.
    const GmVec3 normal = up.Cross(across);
    GmMat3 rotation;
    rotation.SetFromDirUp(normal, across);
    GmIso4 location;
    location.SetRotationTranslation(rotation, origin);
    // The first placement puts the text at the face's origin; the box centring below corrects it.
    textTree->SetUseLocation(true);
    textTree->SetLocation(location);
    CPlugFont* font = GetFont() ? GetFont() : ControlDefaultFont();
    // A null text writes an empty string.
    const char* shown = text ? text : "";
    // In the chooser's colour: white, unless its focus effect colours it.
    // The text's glyphs are drawn with their vertices' colour: without it
    // the renderer draws them white whatever the colour.
    if (font)
        font->FillTextVisual(textTree, static_cast<u32>(std::strlen(shown)), shown, GmVec2{0.1f, 1.0f},
                             m_Color, false);
    if (CPlugVisual* glyphs = textTree->GetVisual())
        glyphs->SetUseColorVertex(true);
    // The glyph box is known only after filling, which is why the location is set twice.
    textTree->UpdateBBox(true);
    face->SetFlag(CPlugTree::Flag_IsVisible, false);
    // Moves the text by the distance between the two box centres: a face box centred 0.5 right of
    // the text's moves the text 0.5 right.
    location.m_Trans += face->GetBBox().m_Center - textTree->GetBBox().m_Center;
    textTree->SetLocation(location);
    textTree->UpdateBBox(true);
    textTree->SetFlag(CPlugTree::Flag_IsVisible, true);
}

void COrqMenuEnum::SetTextColor(const f32 (&color)[4])
{
    // Before the wheel has text trees, or without a main solid, the base colours the text.
    if (!m_MainSolid || m_TextTrees.empty())
    {
        CControlEnum::SetTextColor(color);
        return;
    }
    // Kept so later PlaceTextOnFace calls write in this colour.
    for (u32 i = 0; i < 4; ++i)
        m_Color[i] = color[i];
    // Recolours the existing glyph vertices; no text is rewritten.
    for (const CMwNodRef<CPlugTree>& text : m_TextTrees)
        if (CPlugVisual* glyphs = text->GetVisual())
            glyphs->SetVerticesColor(m_Color[0], m_Color[1], m_Color[2], m_Color[3]);
}

void COrqMenuEnum::SetPickedItem(CPlugTree* tree)
{
    CPlugTree* previous = GetPickedItem();
    // Overrides change only on a real pick change, on a writable chooser with a focus shader.
    if (tree != previous && !IsReadOnly() && m_FocusShader)
    {
        // The former tree is compared by pointer only: it may be gone.
        for (CPlugTree* arrow : {m_DecrTree.Get(), m_IncrTree.Get()})
            if (arrow && arrow == previous)
                arrow->RemoveShaderOverride(m_FocusShader.Get());
        if (tree && (tree == m_DecrTree.Get() || tree == m_IncrTree.Get()))
            tree->AddShaderOverride(m_FocusShader.Get());
    }
    // The base always records the pick.
    CControlEnum::SetPickedItem(tree);
}

void COrqMenuEnum::DoAction()
{
    if (!m_MainSolid)
    {
        CControlEnum::DoAction();
        return;
    }
    CPlugTree* picked = GetPickedItem();
    // Clicks during a turn are ignored, so a turn is never restarted halfway.
    if (!picked || !m_EnumTree || m_Turning)
        return;
    // With 0 faces the value still steps, but the wheel position and direction stay put and no
    // turn starts.
    const bool turns = m_NbEnumObjects != 0;
    if (picked == m_DecrTree.Get())
    {
        if (!CanIncr())
            return;
        // The decrement arrow steps the value up and moves the wheel one face forward: with 8
        // faces, position 7 becomes 0.
        m_Direction = turns ? 1 : 0;
        if (turns)
            m_WheelPosition = (m_WheelPosition + 1) % m_NbEnumObjects;
        // m_Turning is what widens GetWindow toward the side the wheel comes from.
        m_Turning = turns;
        Incr();
    }
    else if (picked == m_IncrTree.Get())
    {
        if (!CanDecr())
            return;
        // Position 0 wraps to the last face; a position beyond the count (from SetWheelPosition or
        // a smaller count) also goes to the last face. With 8 faces, 0 and 9 both give 7.
        m_Direction = turns ? -1 : 0;
        if (turns)
            m_WheelPosition = m_WheelPosition > 0 && m_WheelPosition <= m_NbEnumObjects ? m_WheelPosition - 1
                                                                                        : m_NbEnumObjects - 1;
        m_Turning = turns;
        Decr();
    }
    else
        return;
    if (turns)
        StartTurn();
}

void COrqMenuEnum::StartTurn()
{
    // One command per chooser, made on the first turn and reused, run in the update scheme.
    if (!m_TurnCmd)
    {
        m_TurnCmd = new CMwCmdFastCall(this, &COrqMenuEnum::StepAnimation);
        m_TurnCmd->SetScheme(EMwScheme_Update);
    }
    m_TurnCmd->Install();
    // StepAnimation measures the turn from this time.
    m_StartTime = ControlEffectNow();
}

void COrqMenuEnum::SetWheelAngle(f32 angle)
{
    // The angle is kept even when there is no wheel tree to turn.
    m_Angle = angle;
    if (!m_EnumTree)
        return;
    GmIso4 location;
    location.SetIdentity();
    location.RotateZ(angle);
    m_EnumTree->SetLocation(location);
    m_EnumTree->SetUseLocation(true);
}

void COrqMenuEnum::StepAnimation()
{
    // The angle of the current face: with 8 faces, position 2 gives pi/2.
    const f32 target = m_NbEnumObjects != 0
                           ? static_cast<f32>(m_WheelPosition) * TwoPi / static_cast<f32>(m_NbEnumObjects)
                           : 0.f;
    // Shifts the start by a full turn so the wheel goes the short way. From 7pi/4 to 0 the
    // difference is -7pi/4, so the start becomes -pi/4 and the wheel turns +pi/4.
    if (target - m_StartAngle > ControlEffectPi)
        m_StartAngle += TwoPi;
    else if (target - m_StartAngle < -ControlEffectPi)
        m_StartAngle -= TwoPi;
    // The unsigned difference stays right across a wrap of the clock.
    const u32 elapsed = ControlEffectNow() - m_StartTime;
    if (elapsed < TurnDuration)
    {
        // Linear: 250 ms into a 500 ms turn, t is 0.5, halfway between the angles.
        const f32 t = static_cast<f32>(elapsed) / static_cast<f32>(TurnDuration);
        SetWheelAngle((1.f - t) * m_StartAngle + t * target);
        return;
    }
    if (m_TurnCmd)
        m_TurnCmd->Uninstall();
    // The next turn starts from this angle; StartTurn does not reset it.
    m_StartAngle = target;
    m_Direction = 0;
    m_Turning = false;
    SetWheelAngle(target);
    // At rest the wheel shows three faces again.
    UpdateVisual();
}

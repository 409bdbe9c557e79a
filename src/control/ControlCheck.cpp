/*
 * A check box: a single quad whose shader is picked from four by its value and its focus, bound to
 * a bool member. DoAction flips m_Bool, writes it to the bound member and plays the check sound;
 * RefreshValue reads the member back into m_Bool when it differs. The four shader slots are
 * reached through s_Shaders, which VirtualSet, ArchiveChunk and SetShader share; its order (false,
 * false focus, true, true focus) is the index that UpdateVisual computes. BuildVisual sets m_Tree
 * and m_PushedShader, and SetSolid clears both, so UpdateVisual does nothing while a solid stands
 * in for the quad.
 */
#include "control/ControlCheck.h"

#include "audio/PlugSound.h"
#include "control/ControlArchive.h"
#include "control/ControlMemberWrite.h"
#include "control/ControlShader.h"
#include "foundation/base/ClassicArchive.h"
#include "hms/HmsItem.h"
#include "plug/shader/PlugShaderMaterial.h"
#include "plug/visual/PlugVisualQuads2D.h"

MW_REGISTER_CLASS(CControlCheck, CControl)

struct CControlCheck::SMwMembers
{
    using C = CControlCheck;
    static constexpr u32 ReadWrite = MwAccess_Read | MwAccess_Write;
    // Size is written directly; the other members are also written through VirtualSet, so they can
    // react to the write.
    static constexpr u32 ReadSet = MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet;
    static inline CMwMemberInfo Size =
        MwMemberValue(EMwType_Real, MemberSize, "Size", MW_FIELD(C, m_Size), "Size", ReadWrite);
    static inline CMwMemberInfoClass CheckSound =
        MwMemberClass(MemberCheckSound, "CheckSound", MW_FIELD(C, m_CheckSound), "CheckSound", ReadSet,
                      MwToolFlags_Default, &CPlugSound::s_MwClassInfo);
    static inline CMwMemberInfoClass ShaderFalse =
        MwMemberClass(MemberShaderFalse, "ShaderFalse", MW_FIELD(C, m_ShaderFalse), "Shader False", ReadSet,
                      MwToolFlags_Default, &CPlugShader::s_MwClassInfo);
    static inline CMwMemberInfoClass ShaderFalseFocus =
        MwMemberClass(MemberShaderFalseFocus, "ShaderFalseFocus", MW_FIELD(C, m_ShaderFalseFocus),
                      "Shader False Focus", ReadSet, MwToolFlags_Default, &CPlugShader::s_MwClassInfo);
    static inline CMwMemberInfoClass ShaderTrue =
        MwMemberClass(MemberShaderTrue, "ShaderTrue", MW_FIELD(C, m_ShaderTrue), "Shader True", ReadSet,
                      MwToolFlags_Default, &CPlugShader::s_MwClassInfo);
    static inline CMwMemberInfoClass ShaderTrueFocus =
        MwMemberClass(MemberShaderTrueFocus, "ShaderTrueFocus", MW_FIELD(C, m_ShaderTrueFocus),
                      "Shader True Focus", ReadSet, MwToolFlags_Default, &CPlugShader::s_MwClassInfo);
    static inline CMwMemberInfo Bool =
        MwMemberValue(EMwType_Bool, MemberBool, "Bool", MW_FIELD(C, m_Bool), "Bool", ReadSet);
    static inline CMwMemberInfo* const Table[] = {
        &Size, &CheckSound, &ShaderFalse, &ShaderFalseFocus, &ShaderTrue, &ShaderTrueFocus, &Bool};
};
MW_REGISTER_MEMBERS(CControlCheck, CControlCheck::SMwMembers::Table)

CMwNodRef<CPlugShader> CControlCheck::*const CControlCheck::s_Shaders[4] = {
    &CControlCheck::m_ShaderFalse, &CControlCheck::m_ShaderFalseFocus, &CControlCheck::m_ShaderTrue,
    &CControlCheck::m_ShaderTrueFocus};

CControlCheck::CControlCheck()
{
    SetFlag(Flag_CanHaveFocus, true);
    SetFlag(Flag_IsSelectFocusable, false);
}

CControlCheck::~CControlCheck() = default;

u32 CControlCheck::VirtualSet(CMwMemberPath* path, const void* value)
{
    const u32 id = MwCurrentMemberId(path);
    bool replaced = false;
    if (id == MemberCheckSound)
        return ControlSetNodMember(path, value, m_CheckSound, CPlugSound::ClassId, replaced);
    if (id >= MemberShaderFalse && id <= MemberShaderTrueFocus)
    {
        const u32 result = ControlSetNodMember(path, value, this->*s_Shaders[id - MemberShaderFalse],
                                               CPlugShader::ClassId, replaced);
        // The quad is re-shaded only when the slot actually changed.
        if (replaced)
            UpdateVisual();
        return result;
    }
    if (id == MemberBool)
    {
        u32 v = 0;
        if (!MwTakeValue(path, value, v))
            return MwParam_NullOrRange;
        // Only a changed value is written to the bound member, so writing the current value again
        // causes no write-back.
        if (v != m_Bool)
        {
            m_Bool = v;
            SetValue(&m_Bool);
        }
        return MwParam_Ok;
    }
    return CControl::VirtualSet(path, value);
}

u32 CControlCheck::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId == ClassId)
    {
        // Chunk ClassId holds the sound, then the size; chunk ClassId + 1 holds the four shaders
        // in table order.
        ControlArchiveRef(ar, m_CheckSound, CPlugSound::ClassId);
        ar.ArchiveReal(&m_Size);
        return 0;
    }
    if (chunkId == ClassId + 1)
    {
        for (CMwNodRef<CPlugShader> CControlCheck::*shader : s_Shaders)
            ControlArchiveRef(ar, this->*shader, CPlugShader::ClassId);
        return 0;
    }
    return CControl::ArchiveChunk(ar, chunkId);
}

void CControlCheck::SetSolid(CPlugSolid* solid)
{
    CControl::SetSolid(solid);
    // Both belong to the visual that the solid replaces; keeping them would point into the old
    // tree.
    m_Tree = nullptr;
    m_PushedShader = nullptr;
}

void CControlCheck::OnSelect(CScenePickEvent*)
{
    PressOnClick(*this);
}

void CControlCheck::BuildVisual()
{
    // A control with a solid keeps the solid's visual and builds no quad.
    if (HasFlag(Flag_HasSolid))
        return;
    // The quad is made once and reused by every later build.
    if (!m_Quad)
    {
        m_Quad = new CPlugVisualQuads2D;
        m_Quad->SetQuadCount(1);
    }
    static constexpr CPlugVisualQuads2D::Color White = {1.f, 1.f, 1.f, 1.f};
    m_Quad->SetQuadCentered(-m_Size / 2, m_Size / 2, m_Size, m_Size, White, 0);
    // A new root tree each build; the former one goes with its overrides.
    CPlugTree* tree = new CPlugTree;
    tree->SetVisual(m_Quad.Get(), nullptr, false);
    SetTree(tree);
    m_Tree = tree;
    if (CHmsItem* item = GetItem())
        item->SetPickable();
    // The new tree carries no shader yet, so no shader counts as pushed.
    m_PushedShader = nullptr;
    // Without a false shader, all four defaults are loaded, and that load updates the visual
    // itself.
    if (!m_ShaderFalse)
        LoadDefaultShaders();
    else
        UpdateVisual();
}

void CControlCheck::LoadDefaultShaders()
{
    // The file names follow the slot order below, one for one.
    static constexpr const char* Names[] = {
        "CheckFalse.ShaderMaterial.knv", "CheckFalsefocus.ShaderMaterial.knv", "CheckTrue.ShaderMaterial.knv",
        "CheckTrueFocus.ShaderMaterial.knv"};
    CMwNodRef<CPlugShader>* slots[] = {&m_ShaderFalse, &m_ShaderFalseFocus, &m_ShaderTrue,
                                       &m_ShaderTrueFocus};
    ControlLoadShaders(slots, Names, CPlugShaderMaterial::ClassId);
    // Loading can happen before a tree exists; the shader is pushed only once BuildVisual has made
    // one.
    if (m_Tree)
        UpdateVisual();
}

void CControlCheck::UpdateVisual()
{
    if (!m_Tree)
        return;
    // For example, a set box that is not focused gives 2 + 0, the true shader.
    const u32 index = (m_Bool ? 2u : 0u) + (IsFocused() ? 1u : 0u);
    ControlPushShader(*m_Tree, m_PushedShader, GetShader(index));
}

void CControlCheck::OnFocusGained()
{
    CControl::OnFocusGained();
    UpdateVisual();
}

void CControlCheck::OnFocusLost()
{
    CControl::OnFocusLost();
    UpdateVisual();
}

void CControlCheck::DoAction()
{
    if (IsReadOnly())
        return;
    // Any non-zero value becomes 0, and 0 becomes 1.
    m_Bool = m_Bool == 0 ? 1u : 0u;
    SetValue(&m_Bool);
    UpdateVisual();
    if (CPlugSound* sound = m_CheckSound.Get())
    {
        sound->SetIsLooping(false);
        PlaySound(sound);
    }
}

void CControlCheck::RefreshValue()
{
    // An unbound control, or one with an empty path, has nothing to read.
    if (!GetNod() || GetMemberPath().GetCount() == 0)
        return;
    CMwValueHolder value;
    // A failed read or a holder without a value leaves the box as it is.
    if (!GetValue(&value) || !value.m_Value)
        return;
    // CanBindMember admits only bool members, and the value is read as a u32.
    const u32 read = *static_cast<const u32*>(value.m_Value);
    // The visual is re-shaded only when the bound value differs from the box.
    if (read == m_Bool)
        return;
    m_Bool = read;
    UpdateVisual();
}

bool CControlCheck::CanBindMember()
{
    const CMwMemberInfo* member = GetBindableMember();
    return member && member->m_TypeCode == EMwType_Bool;
}

void CControlCheck::SetCheckSound(CPlugSound* sound)
{
    m_CheckSound = sound;
}

void CControlCheck::SetShader(u32 i, CPlugShader* shader)
{
    // i must be between 0 and 3, in table order; the change is shown at once when a tree exists.
    this->*s_Shaders[i] = shader;
    UpdateVisual();
}

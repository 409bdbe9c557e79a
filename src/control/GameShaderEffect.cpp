/*
 * Ties a shader override to the tree of the control the effect is attached to. Start adds the
 * shader to the target's overrides after the base start, and Stop removes it before the base stop.
 * The target is the control's whole tree, or the sub-tree found by TreeId when one is assigned.
 * TreeId is read and written as text. m_TreeIdName keeps the answered string, so the pointer
 * handed out stays valid after the call.
 */
#include "control/GameShaderEffect.h"

#include "control/Control.h"
#include "control/ControlArchive.h"
#include "control/ControlMemberWrite.h"
#include "foundation/base/ClassicArchive.h"
#include "light/GxLightAccess.h"
#include "plug/shader/PlugShader.h"
#include "plug/tree/PlugTree.h"

MW_REGISTER_CLASS(CGameShaderEffect, CControlEffect)

struct CGameShaderEffect::SMwMembers
{
    using C = CGameShaderEffect;
    static inline CMwMemberInfoClass Shader =
        MwMemberClass(MemberShader, "Shader", MW_FIELD(C, m_Shader), "Shader",
                      MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet, MwToolFlags_Default,
                      &CPlugShader::s_MwClassInfo);
    static inline CMwMemberInfo TreeId =
        MwMemberValue(EMwType_String, MemberTreeId, "TreeId", MW_NO_FIELD, "TreeId",
                      MwAccess_Read | MwAccess_VirtualGet | MwAccess_Write | MwAccess_VirtualSet);
    static inline CMwMemberInfo* const Table[] = {&Shader, &TreeId};
};
MW_REGISTER_MEMBERS(CGameShaderEffect, CGameShaderEffect::SMwMembers::Table)

CGameShaderEffect::CGameShaderEffect() = default;

CGameShaderEffect::~CGameShaderEffect() = default;

u32 CGameShaderEffect::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    if (MwCurrentMemberId(path) != MemberTreeId)
        return CControlEffect::VirtualGet(path, out);
    // The name is copied into a member because out gets a pointer to it, which must outlive this
    // call.
    path->Pop(nullptr);
    m_TreeIdName = m_TreeId.GetName();
    if (out)
        out->m_Value = &m_TreeIdName;
    return MwParam_Ok;
}

u32 CGameShaderEffect::VirtualSet(CMwMemberPath* path, const void* value)
{
    const u32 id = MwCurrentMemberId(path);
    if (id == MemberShader)
    {
        bool replaced = false;
        return ControlSetNodMember(path, value, m_Shader, CPlugShader::ClassId, replaced);
    }
    if (id != MemberTreeId)
        return CControlEffect::VirtualSet(path, value);
    // A null value is refused, and TreeId stays as it was.
    if (!value)
        return MwParam_NullOrRange;
    path->Pop(nullptr);
    const char* text = static_cast<const CFastString*>(value)->GetText();
    // Null or empty text unassigns, so "" gives MwId(); any other text becomes the id of that
    // name.
    m_TreeId = text && *text ? MwId::CreateFromName(text) : MwId();
    return MwParam_Ok;
}

u32 CGameShaderEffect::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ClassId)
        return CControlEffect::ArchiveChunk(ar, chunkId);
    ControlArchiveRef(ar, m_Shader, CPlugShader::ClassId);
    m_TreeId.Archive(ar);
    return 0;
}

void CGameShaderEffect::SetShader(CPlugShader* shader)
{
    m_Shader = shader;
}

CPlugTree* CGameShaderEffect::GetTarget() const
{
    CPlugTree* tree = m_Control ? m_Control->GetTree() : nullptr;
    // Unassigned gives the whole tree; an assigned id with no matching sub-tree makes FindById's
    // result the answer.
    if (!tree || m_TreeId.IsUnassigned())
        return tree;
    return tree->FindById(m_TreeId);
}

void CGameShaderEffect::Start()
{
    if (!m_Control)
        return;
    CControlEffect::Start();
    // The base start runs first; without a target or a shader, no override is added.
    if (CPlugTree* target = GetTarget(); target && m_Shader)
        target->AddShaderOverride(m_Shader.Get());
}

void CGameShaderEffect::Stop()
{
    if (!m_Control)
        return;
    // The override comes off before the base stop, in reverse order to Start.
    if (CPlugTree* target = GetTarget(); target && m_Shader)
        target->RemoveShaderOverride(m_Shader.Get());
    CControlEffect::Stop();
}

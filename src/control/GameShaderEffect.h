// CGameShaderEffect: while its control has focus, a shader overrides the look
// of the control's tree, or of the sub-tree named TreeId.
#pragma once

#include "control/ControlEffect.h"
#include "foundation/base/FastString.h"
#include "foundation/nod/MwId.h"
#include "foundation/param/MwMemberInfo.h"

class CPlugShader;
class CPlugTree;

class CGameShaderEffect : public CControlEffect
{
    MW_DECLARE_CLASS(CGameShaderEffect, 0x03029000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CControlEffect, {ClassId, MwChunk_ReadWrite})
public:
    enum : u32
    {
        MemberShader = ClassId,
        MemberTreeId,
    };

    // No shader, TreeId unassigned.
    CGameShaderEffect();
    ~CGameShaderEffect() override;

    // TreeId: the id's name.
    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    // Shader (counted); TreeId: "" unassigned, any other text that name.
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    // Ref Shader, then TreeId.
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    // Unattached: nothing. The shader added once to the target's overrides.
    void Start() override;
    // Unattached: nothing. The shader taken out of the target's overrides.
    void Stop() override;

    void SetShader(CPlugShader* shader);
    CPlugShader* GetShader() const { return m_Shader.Get(); }
    void SetTreeId(MwId id) { m_TreeId = id; }
    MwId GetTreeId() const { return m_TreeId; }
    // The control's tree, or its sub-tree TreeId when assigned; none when
    // unattached or when no such sub-tree exists.
    CPlugTree* GetTarget() const;

private:
    MwId m_TreeId;
    CMwNodRef<CPlugShader> m_Shader;
    CFastString m_TreeIdName; // the text last answered for TreeId
};

// CPlugShaderPass: one render pass of a shader: blend factors, a culling
// mode, a vertex shader with a second one for orthographic views, and a pixel
// shader. The pass keeps its own copies of the files' constant tables and
// listens to its pixel-shader file to refresh them after a compile. It
// belongs to exactly one shader (not counted), which it tells of changes.
#pragma once

#include "foundation/base/ExactArray.h"
#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"
#include "plug/base/Plug.h"
#include "plug/shader/PlugShaderFiles.h"

class CPlugFile;
class CPlugShader;

class CPlugShaderPass : public CPlug
{
    MW_DECLARE_CLASS(CPlugShaderPass, 0x09067000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CPlug, {ClassId, MwChunk_Read}, {ClassId + 1, MwChunk_Read}, {ClassId + 2, MwChunk_Read},
                  {ClassId + 3, MwChunk_ReadWrite})

public:
    // Pass modes: 0 "Default", 1 "Inverse Culling".
    enum EShaderPassMode : u32
    {
        Mode_Default = 0,
        Mode_InverseCulling = 1,
        Mode_Count = 2,
    };
    enum : u32
    {
        Member_BlendSrc = ClassId,
        Member_BlendDst,
        Member_Mode,
        Member_VertexShader,
        Member_VertexShaderOrtho,
        Member_PixelShader,
    };
    // The member of the pixel-shader file it reports after every compile.
    static constexpr u32 PshVersionMemberId = 0x09045000;

    CPlugShaderPass();
    ~CPlugShaderPass() override;

    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    void OnNodChanged(const u32* memberId, CMwNod* sender, const void* value) override;

    void SetBlend(u32 src, u32 dst);
    void ResetBlend();
    void SetMode(u32 mode);
    void SetVertexShader(CPlugFile* vsh);
    void SetVertexShaderOrtho(CPlugFile* vsh);
    void SetPixelShader(CPlugFile* psh);

    CPlugShader* GetOwner() const { return m_Owner; }
    void SetOwner(CPlugShader* owner) { m_Owner = owner; }
    u32 GetBlendSrc() const { return m_SrcBlending; }
    u32 GetBlendDst() const { return m_DstBlending; }
    u32 GetMode() const { return m_Mode; }
    CPlugFile* GetVertexShader() const { return m_VertexShader; }
    CPlugFile* GetVertexShaderOrtho() const { return m_VertexShaderOrtho; }
    CPlugFile* GetPixelShader() const { return m_PixelShader; }
    const CExactArray<SPlugShaderConstant>& GetVertexShaderConstants() const
    {
        return m_VertexShaderConstants;
    }
    const CExactArray<SPlugShaderConstant>& GetPixelShaderConstants() const { return m_PixelShaderConstants; }

private:
    void TellOwner();
    static void CopyConstants(CExactArray<SPlugShaderConstant>& to, const CPlugFile* file);
    // The constant block after the references of every chunk form.
    void ArchiveConstants(CClassicArchive& ar, bool vshStored);

    CPlugShader* m_Owner; // not counted
    CExactArray<SPlugShaderConstant> m_VertexShaderConstants;
    CExactArray<SPlugShaderConstant> m_PixelShaderConstants;
    u32 m_SrcBlending;
    u32 m_DstBlending;
    u32 m_Mode;
    CPlugFile* m_VertexShader;      // counted
    CPlugFile* m_VertexShaderOrtho; // counted
    CPlugFile* m_PixelShader;       // counted; this pass listens to it
};

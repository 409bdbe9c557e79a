/*
 * Adds a texture operation to the bitmap address: it is an editable enum member, is saved in its
 * own chunk, is copied along with the address settings and, when set through SetTextureOp or the
 * member system, is reported to the owning shader.
 */
#include "plug/image/PlugBitmapApply.h"

#include "foundation/base/ClassicArchive.h"
#include "plug/shader/PlugReflect.h"
#include "plug/shader/PlugShaderEnums.h"

MW_REGISTER_CLASS(CPlugBitmapApply, CPlugBitmapAddress)

struct CPlugBitmapApply::SMwMembers
{
    // Writable through VirtualSet, which routes the value to SetTextureOp so the owner is told.
    static inline CMwMemberInfoEnum TextureOp = MwMemberEnum(
        Member_TextureOp, "TextureOp", MW_FIELD(CPlugBitmapApply, m_TexOp), "TextureOp",
        MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet, MwToolFlags_Default, "", g_GxTexOpNames);
    static inline CMwMemberInfo* const Table[] = {&TextureOp};
};
MW_REGISTER_MEMBERS(CPlugBitmapApply, CPlugBitmapApply::SMwMembers::Table)

CPlugBitmapApply::CPlugBitmapApply() : m_TexOp(GxTexOp_Modulate) {}

CPlugBitmapApply::~CPlugBitmapApply() = default;

void CPlugBitmapApply::SetTextureOp(u32 op)
{
    m_TexOp = op;
    TellOwner();
}

// Attach sets the owner, bitmap and coordinate set first; the operation is then stored directly
// rather than through SetTextureOp.
void CPlugBitmapApply::AttachWithOp(CPlugShader* owner, CPlugBitmap* bitmap, s32 texCoordIndex, u32 op)
{
    Attach(owner, bitmap, texCoordIndex);
    m_TexOp = op;
}

void CPlugBitmapApply::CopyFrom(const CMwNod* nod)
{
    // A null node, the node itself, or a node that is not an address copies nothing and tells no
    // one.
    if (!nod || nod == this || !nod->IsKindOf(CPlugBitmapAddress::ClassId))
        return;
    CopyAddressFrom(*static_cast<const CPlugBitmapAddress*>(nod));
    // A plain address as the source leaves this node's operation unchanged.
    if (nod->IsKindOf(ClassId))
        m_TexOp = static_cast<const CPlugBitmapApply*>(nod)->m_TexOp;
    TellOwner();
}

u32 CPlugBitmapApply::VirtualSet(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != Member_TextureOp)
        return CPlugBitmapAddress::VirtualSet(path, value);
    u32 op;
    if (!MwTakeValue(path, value, op))
        return MwParam_NullOrRange;
    SetTextureOp(op);
    return MwParam_Ok;
}

u32 CPlugBitmapApply::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // Only chunk ClassId belongs to this class; every other id goes to the address.
    if (chunkId != ClassId)
        return CPlugBitmapAddress::ArchiveChunk(ar, chunkId);
    ar.ArchiveNat32(&m_TexOp);
    // On reading, the stored value goes through PlugEnumInRange against GxTexOp_Count, with
    // GxTexOp_Modulate as the fallback.
    if (!ar.IsWriting())
        m_TexOp = PlugEnumInRange(m_TexOp, GxTexOp_Count, GxTexOp_Modulate);
    return 0;
}

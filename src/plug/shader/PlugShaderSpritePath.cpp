/*
 * Adds to the sprite shader one counted reference to a keyed path function. It is reachable as the
 * reflected member FuncKeysPath and stored in the class's single chunk. A write to the member
 * either passes a longer path on to the held function or, after a class check, replaces the
 * reference. Loading replaces it through the same setter, so the reference count stays right
 * either way.
 */
#include "plug/shader/PlugShaderSpritePath.h"

#include "anim/FuncKeysPath.h"
#include "foundation/base/ClassicArchive.h"
#include "plug/shader/PlugReflect.h"

MW_REGISTER_CLASS(CPlugShaderSpritePath, CPlugShaderSprite)

struct CPlugShaderSpritePath::SMwMembers
{
    static inline CMwMemberInfoClass FuncKeysPath =
        MwMemberClass(Member_FuncKeysPath, "FuncKeysPath", MW_FIELD(CPlugShaderSpritePath, m_FuncKeysPath),
                      "FuncKeysPath", MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet,
                      MwToolFlags_Default, &CFuncKeysPath::s_MwClassInfo);
    static inline CMwMemberInfo* const Table[] = {&FuncKeysPath};
};
MW_REGISTER_MEMBERS(CPlugShaderSpritePath, CPlugShaderSpritePath::SMwMembers::Table)

CPlugShaderSpritePath::CPlugShaderSpritePath() : m_FuncKeysPath(nullptr) {}

CPlugShaderSpritePath::~CPlugShaderSpritePath()
{
    MwStoreRef(m_FuncKeysPath, nullptr);
}

void CPlugShaderSpritePath::SetFuncKeysPath(CFuncKeysPath* func)
{
    // Swaps the counted reference; null clears it.
    MwStoreRef(m_FuncKeysPath, func);
}

u32 CPlugShaderSpritePath::CanSetPassVertexShader(u32, CPlugFile*)
{
    return 1;
}

u32 CPlugShaderSpritePath::VirtualSet(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != Member_FuncKeysPath)
        return CPlugShaderSprite::VirtualSet(path, value);
    path->Pop(nullptr);
    // The path goes past the member, so the write is aimed at a member of the held function; with
    // none held it fails with NullOrRange.
    if (path->HasCurrent())
        return m_FuncKeysPath ? m_FuncKeysPath->ParamSet(path, value) : MwParam_NullOrRange;
    CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
    // Null clears the reference; a node of another class is refused with NotFound and nothing
    // changes.
    if (nod && !nod->IsKindOf(CFuncKeysPath::ClassId))
        return MwParam_NotFound;
    SetFuncKeysPath(static_cast<CFuncKeysPath*>(nod));
    return MwParam_Ok;
}

u32 CPlugShaderSpritePath::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ClassId)
        return CPlugShaderSprite::ArchiveChunk(ar, chunkId);
    // Archived through a local, so a value read from the archive reaches the member only through
    // SetFuncKeysPath.
    CMwNod* nod = m_FuncKeysPath;
    CSystemNodArchive::ArchiveNodRefOfClass(ar, nod, CFuncKeysPath::ClassId);
    if (!ar.IsWriting())
        SetFuncKeysPath(static_cast<CFuncKeysPath*>(nod));
    return 0;
}

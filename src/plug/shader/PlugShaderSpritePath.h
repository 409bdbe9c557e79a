// CPlugShaderSpritePath: a sprite shader whose sprites are placed along one
// keyed path function.
#pragma once

#include "plug/shader/PlugShaderSprite.h"

class CFuncKeysPath;

class CPlugShaderSpritePath : public CPlugShaderSprite
{
    MW_DECLARE_CLASS(CPlugShaderSpritePath, 0x09069000)
    MW_DECLARE_MEMBERS();
    // One chunk, ClassId, both read and written; other chunk ids are handled by the sprite shader.
    MW_CHUNK_LIST(CPlugShaderSprite, {ClassId, MwChunk_ReadWrite})

public:
    enum : u32
    {
        // The one reflected member has the class id as its member id.
        Member_FuncKeysPath = ClassId,
    };

    CPlugShaderSpritePath();
    ~CPlugShaderSpritePath() override;

    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    // Accepts any vertex shader for any pass.
    u32 CanSetPassVertexShader(u32 index, CPlugFile* vsh) override;

    void SetFuncKeysPath(CFuncKeysPath* func);
    CFuncKeysPath* GetFuncKeysPath() const { return m_FuncKeysPath; }

private:
    // Held with a counted reference and released by the destructor.
    CFuncKeysPath* m_FuncKeysPath; // counted
};

// CMwCmdExpNumParam: reads a reflected member into the Num value by its
// access kind: 0 and 1 the member's 4 bytes as an Integer (an unsigned
// 0xFFFFFFFF reads -1), 2 as a Real, 10 to 12 the element count of a
// container member (by the layout its type code names: exact array, fast
// buffer or bucket buffer; containers of colours, Iso3 transforms and
// pointers take no count) with m_Type as the file set it; any other kind
// changes nothing. Its parent chunk holds m_Type alone; both own chunks end
// with the access kind.
#pragma once

#include "script/MwCmdExpNum.h"
#include "script/MwCmdExpParam.h"

// The element count of the container at the address, whose type code is
// code: true with count set for the exact-array, fast-buffer and bucket-buffer
// codes of booleans, nodes, integers, Iso4 transforms, naturals, reals,
// strings and vectors; false for every other code.
bool ScriptContainerCount(const void* container, u32 code, u32& count);

class CMwCmdExpNumParam : public CMwCmdExpParamOf<CMwCmdExpNum>
{
    MW_DECLARE_CLASS(CMwCmdExpNumParam, MwScriptClassId::CMwCmdExpNumParam)
    MW_CHUNK_LIST(CMwCmdExpNum, {MwScriptClassId::CMwCmdExpNumParam, MwChunk_Read},
                  {MwScriptClassId::CMwCmdExpNumParam + 1, MwChunk_ReadWrite})
public:
    enum : u32
    {
        AccessKind_Integer = 0,
        AccessKind_Natural = 1,
        AccessKind_Real = 2,
        AccessKind_CountFirst = 10,
        AccessKind_CountLast = 12,
    };

    CMwCmdExpNumParam() = default;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override { return ArchiveParam(ar, chunkId, ClassId); }
    // Only a value read (kinds 0 to 2) is written back; a count never is.
    void WriteBack() override;

    u32 m_AccessKind = AccessKind_Integer;

protected:
    u32 GetNumKind() const override { return m_AccessKind; }
    void TakeValue(const void* value) override;
    void ArchiveParentBody(CClassicArchive& ar) override;
    void ArchiveOwnTail(CClassicArchive& ar) override;
};

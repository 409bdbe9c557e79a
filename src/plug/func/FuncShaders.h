// CFuncShaders: a list of shader functions that acts as one shader function:
// a shader whose function is a list applies every function of it, in order,
// each with its own period.
//
// A list never holds a list (nor itself): adding one, setting an element to
// one and reading one from a file are refused, so that no operation recurses
// through the list. A function is listed once. Entries may be null (a set of
// an element to none); every operation skips them.
//
// Member FuncShaders (element "FuncShader"): add (a function, or with an
// index forwarded to that element), set of element i, remove of element i.
// Chunk 0x05014000: u32 count, then one reference per function.
#pragma once

#include "foundation/base/ExactArray.h"
#include "plug/func/FuncShader.h"

class CFuncShaders : public CFuncShader
{
    MW_DECLARE_CLASS(CFuncShaders, 0x05014000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CFuncShader, {ClassId, MwChunk_ReadWrite})

public:
    static constexpr u32 MemberFuncShaders = ClassId;
    static constexpr u32 ChunkFuncShaders = ClassId;

    CFuncShaders();
    // Releases every function.
    ~CFuncShaders() override;

    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 VirtualAdd(CMwMemberPath* path, const void* value) override;
    u32 VirtualSub(CMwMemberPath* path, const void* value) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    // 1 when every listed function accepts the shader (1 for an empty list).
    u32 AcceptsShader(CMwNod* shader) override;
    // Each listed function's own UpdateAtTime, so each at its own period.
    void UpdateAtTime(u32 timeMs, CMwNod* shader) override;
    void Apply(f32 phase, CMwNod* shader) override;
    void Unapply(CMwNod* shader) override;

    // Whether the node may be an element: a shader function that is not a
    // list (null is allowed).
    static bool IsAllowedElement(const CMwNod* nod);
    // Appends the function with a reference unless it is listed already;
    // false (nothing changed) for null, a list, or a listed function.
    bool AddFuncShader(CFuncShader* func);
    // Removes element i and releases it; nothing past the count.
    void RemoveFuncShader(u32 index);
    // Sets the period to the largest period of the listed functions (1.0
    // when that is 0 or when no function is listed).
    void UpdatePeriodFromElements();

    u32 GetFuncShaderCount() const { return m_FuncShaders.GetCount(); }
    CFuncShader* GetFuncShader(u32 i) const
    {
        return i < m_FuncShaders.GetCount() ? m_FuncShaders[i] : nullptr;
    }

private:
    bool IsListed(const CFuncShader* func) const;
    void ReleaseAll();

    CExactArray<CFuncShader*> m_FuncShaders; // counted (MwStoreRef); an entry may be null
};

// CSceneToyDisplayProgress: the loading gauge, a toy whose look follows one
// number, the progress from 0 to 1. It applies a shader function at that
// number, as its phase, to the shader of one named node of its own tree; what
// is drawn (a bar that fills, a dial, a fading picture) is whatever the tree
// and the function of the toy's file describe.
//
// Chunk ClassId: the node's identifier (MwId archive form), then the shader
// function as a node reference with its body. A node of another class in its
// place fails the read, as a short chunk does. The progress is not stored.
#pragma once

#include "plug/func/FuncShader.h"
#include "foundation/nod/MwId.h"
#include "scene/SceneToy.h"

class CSceneToyDisplayProgress : public CSceneToy
{
    MW_DECLARE_CLASS(CSceneToyDisplayProgress, 0x0A04F000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CSceneToy, {ClassId, MwChunk_ReadWrite})

public:
    enum : u32
    {
        Member_Progress = ClassId,
        Member_ProgressFuncShader,
        Member_ProgressTreeId,
    };

    CSceneToyDisplayProgress();
    // Drops the shader function, then the toy.
    ~CSceneToyDisplayProgress() override;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 VirtualAdd(CMwMemberPath* path, const void* value) override;
    u32 VirtualSub(CMwMemberPath* path, const void* value) override;

    // Progress := value, below 0 taken as 0 and above 1 as 1 (a value that
    // is not a number is kept as it is). Then, when there is a function, the
    // node of the solid bearing the progress tree id exists and has a shader,
    // and the progress is a number, the function is applied to that shader
    // at the progress.
    void SetProgress(f32 value);
    f32 GetProgress() const { return m_Progress; }

    // Keeps a counted reference to the function (null: none).
    void SetProgressFuncShader(CFuncShader* function);
    CFuncShader* GetProgressFuncShader() const { return m_ProgressFuncShader.Get(); }

    MwId GetProgressTreeId() const { return m_ProgressTreeId; }
    void SetProgressTreeId(MwId id) { m_ProgressTreeId = id; }

    f32 m_Progress = 0.f;

private:
    MwId m_ProgressTreeId;
    CMwNodRef<CFuncShader> m_ProgressFuncShader;
};

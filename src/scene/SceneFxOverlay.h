// CSceneFxOverlay: the screen effect that draws each camera as usual and
// then one full-screen pass of its shader over the picture. The shader's
// animated function (when it has one) is applied at the game time first.
//
// Chunk ClassId: the shader as a node reference (reading it runs SetShader;
// a node that is not a shader fails the read).
#pragma once

#include "foundation/nod/MwNod.h"
#include "scene/SceneFx.h"

class CPlugShader;

class CSceneFxOverlay : public CSceneFx
{
    MW_DECLARE_CLASS(CSceneFxOverlay, 0x0A074000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CSceneFx, {ClassId, MwChunk_ReadWrite})

public:
    enum : u32
    {
        Member_Shader = ClassId,
    };

    CSceneFxOverlay();
    // The shader is let go, then the effect's part.
    ~CSceneFxOverlay() override;

    // The base condition and a shader.
    bool IsBound() const override;
    bool IsRunning() const override { return m_Running != 0; }
    // False when already in the asked state; else the state is stored and
    // the cameras are hooked (on) or unhooked (off).
    bool SetRunning(bool on) override;
    // Nothing without a shader. Its function at the game time, then the
    // camera as usual, then the shader's pass over the whole screen.
    void Render(CHmsCameraDrawer* drawer) override;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    // Shader: a longer path goes to the shader, else SetShader (a node that
    // is not a shader is refused).
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;

    void SetShader(CPlugShader* shader);
    CPlugShader* GetShader() const { return m_Shader.Get(); }

private:
    u32 m_Running = 0;
    CMwNodRef<CPlugShader> m_Shader;
};

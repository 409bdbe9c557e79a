// CMotionShader: the track that hands the player's clock to a shader
// function on a shader. Both the shader and the function are held by
// dependency links (the shader holds its function counted; one player's
// tracks share the function). Least form: the two links and their setters.
#pragma once

#include "plug/func/FuncShader.h"
#include "anim/MotionTrack.h"

class CMotionShader : public CMotionTrack
{
    MW_DECLARE_CLASS(CMotionShader, 0x0802B000)
public:
    CMotionShader() = default;

    // Animates its target, never the owner's place.
    bool MovesOwner() const override { return false; }
    ~CMotionShader() override;

    void SetShader(CMwNod* shader) { LinkTo(m_Target, shader); }
    CMwNod* GetShader() const { return m_Target; }
    void SetFuncShader(CFuncShader* func);
    CFuncShader* GetFuncShader() const;

protected:
    CMwNod** FindLinkTo(const CMwNod* nod) override;

private:
    CMwNod* m_FuncShader = nullptr; // dependency link to a CFuncShader
};

// CMotionShader: the track that hands the player's clock to a shader function
// on a shader. Both are held by dependency links (the shader holds its
// function counted; one player's tracks share the function). Its run, in
// per-frame buffer 18, applies the function to the shader at the clock's
// value; without either, or without a player, it does nothing.
//
// A shader released while the function is set first has the function take
// back what it added (CFuncShader::Unapply); after either goes away the track
// is uninstalled. A track destroyed while both are set unapplies too. The
// track is not stored.
#pragma once

#include "anim/MotionTrack.h"
#include "plug/func/FuncShader.h"

class CMotionShader : public CMotionTrack
{
    MW_DECLARE_CLASS(CMotionShader, 0x0802B000)
public:
    static constexpr u32 RunScheme = 18;

    CMotionShader();
    ~CMotionShader() override;

    // Animates its target, never the owner's place.
    bool MovesOwner() const override { return false; }
    void OnDependencyDestroyed(CMwNod* nod) override;
    void OnDependencyReleased(CMwNod* nod) override;

    void SetShader(CMwNod* shader) { LinkTo(m_Target, shader); }
    CMwNod* GetShader() const { return m_Target; }
    void SetFuncShader(CFuncShader* func);
    CFuncShader* GetFuncShader() const;

    // One run: the function applied at the clock's value.
    void Run();

protected:
    CMwNod** FindLinkTo(const CMwNod* nod) override;

private:
    CMwNod* m_FuncShader = nullptr; // dependency link to a CFuncShader
};

// CSceneToyLeash: an ordered chain of mobils held together. Every simulation
// step (timed scheme 133) each mobil after the first is kept within
// [InterMinLength, InterMaxLength] of the one before it, in one pass from the
// anchor (mobil 0, never moved) outwards: a mobil out of the band is put at
// the nearest bound along the same direction ((1, 0, 0) when it coincides
// with the one before) and its velocity along the chain is removed, the rest
// damped by 0.99. Every frame the chain is drawn as a line through the centres
// of the mobils' bounding boxes.
//
// The leash holds a reference on each linked mobil, so a mobil never goes
// while it is linked. A mobil without a placement in the leash's sector (one
// taken out of the scene), or without a tree, is skipped by the steps.
//
// Chunk ClassId: f32 InterMaxLength (the minimum is not stored). Chunk
// ClassId + 1: u32 version (10), u32 count, count node references (a count
// beyond the bytes left fails the read; nulls, non-mobils and repeats are
// dropped; a count of 0 keeps the chain).
#pragma once

#include "foundation/base/FastBuffer.h"
#include "geometry/GmVec3.h"
#include "scene/SceneToy.h"

class CMwMemberPath;
class CPlugVisualIndexedLines;
class CSceneSector;

class CSceneToyLeash : public CSceneToy
{
    MW_DECLARE_CLASS(CSceneToyLeash, 0x0A071000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CSceneToy, {ClassId, MwChunk_ReadWrite}, {ClassId + 1, MwChunk_ReadWrite})

public:
    enum : u32
    {
        Member_LinkedMobils = ClassId,
        Member_InterMinLength,
        Member_InterMaxLength,
        Member_LinkMobilToLeach,
        Member_UnlinkMobilFromLeach,
    };
    static constexpr const char* IdName = "Leash";
    static constexpr u32 ChainVersion = 10;

    CSceneToyLeash();
    // Lets the linked mobils go, then the toy.
    ~CSceneToyLeash() override;

    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    // The tree's visual becomes the line visual when it is a line visual (no
    // line otherwise), then the topology and the line. The toy's own
    // after-load steps are not run.
    void OnLoaded() override;

    // A new line visual (geometry dynamic, indexation static, mode 1) added
    // to the solid; the tree hidden.
    virtual void CreateLine();

    // Nothing for null, the leash itself or a linked mobil. Otherwise inserted
    // at index (clamped to the count), then the topology and the line. A leash
    // in no sector whose chain now holds only this mobil is placed in the
    // mobil's sector at the identity.
    void LinkMobil(CSceneMobil* mobil, u32 index);
    // Nothing when not linked; otherwise removed and the topology redone.
    void UnlinkMobil(CSceneMobil* mobil);
    // Every linked mobil at the translation in the sector (rotation identity),
    // its dynamics reset; then the line.
    void PlaceAll(const GmVec3& position, CSceneSector* sector);

    // Vertex count = chain length, the tree visible from two mobils on, the
    // index pairs 0-1, 1-2, ... once there are two.
    void UpdateTopology();
    // Scheme 22: vertex i at mobil i's box centre in the leash's sector.
    void UpdateLine();
    // Scheme 133: one pass of the distance band from the anchor outwards.
    void StepConstraint();

    // Stores the minimum; a minimum above the maximum moves the maximum too.
    void SetInterMinLength(f32 value);
    // Stores the maximum; a maximum below the minimum moves the minimum too.
    void SetInterMaxLength(f32 value);

    u32 GetLinkedCount() const { return m_LinkedMobils.GetCount(); }
    CSceneMobil* GetLinked(u32 index) const { return m_LinkedMobils[index]; }
    CPlugVisualIndexedLines* GetLineVisual() const { return m_LineVisual.Get(); }

    f32 m_InterMinLength = 4.f;
    f32 m_InterMaxLength = 8.f;

private:
    s32 IndexOf(const CMwNod* nod) const;
    // Takes the entry out of the chain (order kept) and lets its reference go.
    void RemoveAt(u32 index);
    void ReadChain(CClassicArchive& ar);

    CMwNodRef<CPlugVisualIndexedLines> m_LineVisual;
    CFastBuffer<CSceneMobil*> m_LinkedMobils; // counted
};

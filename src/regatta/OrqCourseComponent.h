// COrqCourseComponent: one point of a regatta's course: the game mobil that
// marks it, its type (an end of the start line, a mark, an end of the finish
// line) and its side (which end of its line; on which side a mark is passed).
//
// The game mobil is not counted: the regatta's course mobils hold it.
#pragma once

#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"
#include "geometry/GmVec2.h"

class CGameMobil;

enum EOrqCourseComponentType : u32
{
    EOrqCourseComponentType_Start = 0,
    EOrqCourseComponentType_In = 1,
    EOrqCourseComponentType_End = 2,
};

enum EOrqCourseComponentSide : u32
{
    EOrqCourseComponentSide_Left = 0,
    EOrqCourseComponentSide_Right = 1,
};

class COrqCourseComponent : public CMwNod
{
    MW_DECLARE_CLASS(COrqCourseComponent, 0x21005000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CMwNod, {ClassId, MwChunk_ReadWrite})

public:
    enum : u32
    {
        Member_Type = ClassId,
        Member_Side,
        Member_GameMobil,
    };

    COrqCourseComponent();
    ~COrqCourseComponent() override;

    // Chunk ClassId: Side, Type, then the game mobil (not counted).
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    // The horizontal position (x, z) of the mobil's location; (0, 0) without
    // a mobil (logged once per component).
    GmVec2 GetPosition2D() const;

    u32 GetType() const { return m_Type; }
    void SetType(u32 type) { m_Type = type; }
    u32 GetSide() const { return m_Side; }
    void SetSide(u32 side) { m_Side = side; }
    CGameMobil* GetGameMobil() const { return m_GameMobil; }
    // Not counted.
    void SetGameMobil(CGameMobil* mobil) { m_GameMobil = mobil; }

private:
    CGameMobil* m_GameMobil = nullptr; // not counted
    u32 m_Type = EOrqCourseComponentType_In;
    u32 m_Side = EOrqCourseComponentSide_Left;
    mutable bool m_NoMobilLogged = false;
};

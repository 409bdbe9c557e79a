/*
 * Reads the older crystal tree format into a plain tree with a crystal generator. The mesh chunk
 * builds a CPlugCrystal that holds the mesh read and sets it as this node's generator. The
 * materials chunk then reads one shader reference per face of that mesh, so it must come after the
 * mesh chunk, and the id chunks are read and dropped. Nothing is written, and OnLoaded generates
 * the crystal once the whole node is loaded.
 */
#include "plug/tree/PlugTreeCrystal.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBuffer.h"
#include "modeling/CrystalFace.h"
#include "modeling/CrystalMesh.h"
#include "plug/generator/PlugCrystal.h"
#include "plug/shader/PlugReflect.h"
#include "plug/shader/PlugShader.h"

#include <memory>

MW_REGISTER_CLASS(CPlugTreeCrystal, CPlugTree)

struct CPlugTreeCrystal::SMwMembers
{
    static inline CMwMemberInfoAction Brouf =
        MwMemberAction(Member_Brouf, "Brouf", MW_ACTION(CPlugTreeCrystal, Brouf), "Update", MwAccess_Write);
    static inline CMwMemberInfo* const Table[] = {&Brouf};
};
MW_REGISTER_MEMBERS(CPlugTreeCrystal, CPlugTreeCrystal::SMwMembers::Table)

CPlugTreeCrystal::CPlugTreeCrystal() = default;
CPlugTreeCrystal::~CPlugTreeCrystal() = default;

void CPlugTreeCrystal::Brouf() {}

CPlugCrystal* CPlugTreeCrystal::GetCrystal() const
{
    CPlugTreeGenerator* generator = GetGenerator();
    return generator && generator->IsKindOf(CPlugCrystal::ClassId) ? static_cast<CPlugCrystal*>(generator)
                                                                   : nullptr;
}

// The count is checked against the archive at four bytes per identifier before any is read; each
// identifier is then read and thrown away.
void CPlugTreeCrystal::SkipIds(CClassicArchive& ar)
{
    u32 count = 0;
    ar.ReadNat32(&count);
    // An identifier takes at least four bytes.
    PlugCheckRecordCount(ar, count, 4);
    for (u32 i = 0; i < count; ++i)
    {
        MwId id;
        id.Archive(ar);
    }
}

u32 CPlugTreeCrystal::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // Chunks outside this class's eight go to CPlugTree. When writing, nothing is written and 0 is
    // returned. Chunks ClassId + 1 to ClassId + 5 fall to the default case and read nothing.
    if (chunkId < ClassId || chunkId > ClassId + 7)
        return CPlugTree::ArchiveChunk(ar, chunkId);
    if (ar.IsWriting())
        return 0;
    switch (chunkId)
    {
    case Chunk_Mesh:
    {
        // If reading the mesh throws, the unique_ptr frees it; once released, the mesh belongs to
        // the crystal.
        std::unique_ptr<CCrystalMesh> mesh = std::make_unique<CCrystalMesh>();
        mesh->Archive(ar);
        CMwNodRef<CPlugCrystal> crystal = new CPlugCrystal;
        crystal->SetMesh(mesh.release());
        // Generation waits for OnLoaded.
        SetGenerator(crystal.Get(), false);
        return 0;
    }
    case Chunk_Materials:
    {
        SkipIds(ar);
        // One shader per face of the mesh read before: without a crystal
        // generator there is no face count to read by.
        CPlugCrystal* crystal = GetCrystal();
        if (!crystal || !crystal->GetMesh())
            throw CClassicBufferException(0, CFastString("crystal tree materials without a crystal mesh"));
        // References are read in the mesh's face order, each into that face's material.
        for (CCrystalFace* face : crystal->GetMesh()->m_Faces)
            PlugArchiveRef(ar, face->m_Material, CPlugShader::ClassId);
        return 0;
    }
    case Chunk_Ids:
        SkipIds(ar);
        return 0;
    default:
        return 0;
    }
}

void CPlugTreeCrystal::OnLoaded()
{
    // The base class finishes loading before the crystal generates into this node.
    CPlugTree::OnLoaded();
    if (CPlugCrystal* crystal = GetCrystal())
        crystal->Generate(this);
}

void CPlugTreeCrystal::Rebuild()
{
    if (CPlugCrystal* crystal = GetCrystal())
    {
        crystal->Rebuild();
        crystal->RebuildSurface();
    }
    UpdateBBox(true);
}

void CPlugTreeCrystal::CreateDefaultCrystal()
{
    CMwNodRef<CPlugCrystal> crystal = new CPlugCrystal;
    crystal->CreateDefaultMesh();
    SetGenerator(crystal.Get(), true);
}

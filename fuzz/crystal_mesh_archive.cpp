// Crystal mesh bodies read from outside bytes. The first byte chooses the
// archive form (bit 0: text) and whether the links of the mesh read are
// joined to those of a copy (bit 1); the rest is the body. A body read
// whole is written again and read back with the same element counts; with
// bit 1, each link is joined to the copy's link of the same index and both
// meshes are rebuilt, which must leave no stitched element behind. A body
// refused raises the archive's exception and the half-read mesh is
// destroyed.
#include "FuzzStream.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBuffer.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/base/Log.h"
#include "modeling/CrystalEdge.h"
#include "modeling/CrystalFace.h"
#include "modeling/CrystalLink.h"
#include "modeling/CrystalMesh.h"
#include "modeling/CrystalSelection.h"
#include "modeling/Modeling.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace
{
bool ReadBody(CCrystalMesh& mesh, CClassicBufferMemory* stream, bool text)
{
    CClassicArchive archive;
    archive.OpenRead(stream, true);
    archive.SetText(text);
    bool ok = true;
    try
    {
        mesh.Archive(archive);
    }
    catch (const CClassicBufferException&)
    {
        ok = false;
    }
    delete archive.CloseRead();
    return ok;
}

void CheckCreatorsGone(const CCrystalMesh& mesh)
{
    for (const CCrystalFace* face : mesh.m_Faces)
        if (face->m_CreatorLink)
            std::abort();
    for (const CCrystalEdge* edge : mesh.m_Edges)
        if (edge && edge->m_CreatorLink)
            std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_Started = (ModelingStartup(), true);
    (void)s_Started;
    GetLog().SetOutput(nullptr);
    if (size == 0)
        return 0;
    const bool text = (data[0] & 1) != 0;
    const bool join = (data[0] & 2) != 0;

    auto mesh = std::make_unique<CCrystalMesh>();
    if (!ReadBody(*mesh, FuzzStreamOf(data + 1, size - 1), text))
        return 0;

    // Written again (binary) and read back: the same element counts.
    CClassicBufferMemory* stream = new CClassicBufferMemory();
    {
        CClassicArchive archive;
        archive.OpenWrite(stream);
        mesh->Archive(archive);
        archive.CloseWrite();
    }
    stream->Rewind();
    CCrystalMesh copy;
    if (!ReadBody(copy, stream, false))
        std::abort();
    if (copy.m_Faces.GetCount() != mesh->m_Faces.GetCount() ||
        copy.m_Edges.GetCount() != mesh->m_Edges.GetCount() ||
        copy.m_Vertices.GetCount() != mesh->m_Vertices.GetCount() ||
        copy.m_Links.GetCount() != mesh->m_Links.GetCount() ||
        copy.m_Selections.GetCount() != mesh->m_Selections.GetCount())
        std::abort();

    if (join)
    {
        for (u32 l = 0; l < mesh->m_Links.GetCount() && l < 4; ++l)
            CCrystalLink::Connect(mesh->m_Links[l], GmIso4Identity, copy.m_Links[l], GmIso4Identity);
        mesh->Update();
        copy.Update();
        CheckCreatorsGone(*mesh);
        CheckCreatorsGone(copy);
        // The copy's links outlive the mesh: destroying it detaches them.
        mesh.reset();
        for (const CCrystalLink* link : copy.m_Links)
            if (link->m_Partner)
                std::abort();
        copy.m_ChangedFlags = CCrystalMesh::ChangedGeometry;
        copy.Update();
    }
    return 0;
}

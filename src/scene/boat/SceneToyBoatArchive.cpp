// CSceneToyBoat: the archive chunks. The newer chunks are written; the
// older ones are still read into the boat and its parameter set. Reading a
// chunk stores its values, then runs the chunk's step (default manoeuvres,
// polar and heel files, heel curve, sail lists, animation list, links).
// Every count read from a file is checked against the bytes that remain
// before anything is sized or read.
#include "scene/boat/SceneToyBoat.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBuffer.h"
#include "foundation/base/Log.h"
#include "plug/func/FuncPathMesh.h"
#include "plug/func/MotionTeamManager.h"
#include "plug/text/PlugFileText.h"
#include "scene/SceneObjectLink.h"
#include "scene/ScenePocLink.h"
#include "scene/SceneSoundSource.h"
#include "system/SystemNodArchive.h"

#include <initializer_list>
#include <utility>
#include <vector>

namespace
{

// Fails the read when count entries of at least leastBinary bytes each (one
// character each in text) cannot be in the bytes that remain.
void CheckCount(const CClassicArchive& ar, u32 count, u32 leastBinary, const char* what)
{
    const CClassicBuffer* stream = ar.GetBuffer();
    const u32 least = ar.IsText() ? 1u : leastBinary;
    if (stream && count <= stream->GetRemaining() / least)
        return;
    CFastString text;
    text.Format("SceneToyBoat: %u %s, beyond the bytes that remain", count, what);
    LogLine.Clear();
    LogLine.AppendFormat("%s\r\n", text.GetText());
    LogFlush();
    throw CClassicBufferException(0, text);
}

// A table read: u32 count, then count node references of the class.
template <class T>
std::vector<CMwNodRef<T>> ReadNodTable(CClassicArchive& ar, u32 classId, const char* what)
{
    u32 count = 0;
    ar.ReadNat32(&count);
    CheckCount(ar, count, 4, what);
    std::vector<CMwNodRef<T>> nods;
    nods.reserve(count);
    for (u32 i = 0; i < count; ++i)
    {
        CMwNod* nod = nullptr;
        CSystemNodArchive::ArchiveNodRefOfClass(ar, nod, classId);
        nods.emplace_back(static_cast<T*>(nod));
    }
    return nods;
}

template <class Nods>
void WriteNodTable(CClassicArchive& ar, const Nods& nods)
{
    u32 count = static_cast<u32>(nods.size());
    ar.WriteNat32(&count);
    for (CMwNod* nod : nods)
        ar.ArchiveNodRef(nod);
}

template <class T>
std::vector<CMwNod*> TableEntries(const CExactArray<CMwNodRef<T>>& table)
{
    std::vector<CMwNod*> nods(table.GetCount());
    for (u32 i = 0; i < table.GetCount(); ++i)
        nods[i] = table[i].Get();
    return nods;
}

// A reference of the class: written as the node, read into nod (a node the
// archive holds until it ends).
void ArchiveRef(CClassicArchive& ar, CMwNod*& nod, u32 classId)
{
    CSystemNodArchive::ArchiveNodRefOfClass(ar, nod, classId);
}

void ArchiveVec3(CClassicArchive& ar, GmVec3& v)
{
    ar.ArchiveReal(&v.x);
    ar.ArchiveReal(&v.y);
    ar.ArchiveReal(&v.z);
}
} // namespace

void CSceneToyBoat::ArchiveFourteenValues(CClassicArchive& ar, u32 count)
{
    CBoatParam& param = *m_BoatParam;
    f32* const firstSix[] = {&param.m_fAngleDevent, &m_fStoredOldReal,  &param.m_fCoefInertieBateau,
                             &param.m_fCoefSurf,    &param.m_MaxBorder, &param.m_MaxChoquer};
    for (f32* value : firstSix)
        ar.ArchiveReal(value);
    if (count <= 6)
        return;
    ar.ArchiveReal(&param.m_fGiteInertia);
    ar.ArchiveReal(&param.m_fRayonGirationMin);
    ar.ArchiveBool(&m_bAutoTrim);
    ar.ArchiveReal(&m_fDeltaHissageVA);
    ar.ArchiveReal(&m_fDeltaHissageSpi);
    ar.ArchiveReal(&m_fRudderDragScale);
    ar.ArchiveReal(&param.m_fInertieBarre);
    ar.ArchiveReal(&param.m_fMaxRudderAngle);
}

void CSceneToyBoat::ArchiveVppFile(CClassicArchive& ar)
{
    CMwNod* nod = GetVppFile();
    ArchiveRef(ar, nod, CPlugFileText::ClassId);
    if (!ar.IsWriting())
        SetVppFile(static_cast<CPlugFileText*>(nod));
}

void CSceneToyBoat::ReadShowWindIndicator(u32 show)
{
    m_ShowWindIndicator = show ? 1 : 0;
    if (!show)
        DestroyWindIndicator();
}

void CSceneToyBoat::ArchiveManoeuvreTable(CClassicArchive& ar)
{
    if (ar.IsWriting())
    {
        WriteNodTable(ar, TableEntries(m_ManoeuvresTable));
        return;
    }
    std::vector<CMwNodRef<CManoeuvre>> read = ReadNodTable<CManoeuvre>(ar, CManoeuvre::ClassId, "manoeuvres");
    // The old entries go; the read ones take their indexes, the defaults of
    // the same index fill what the file leaves (nulls and the end up to 24).
    CreateDefaultManoeuvres();
    u32 count = ManoeuvreCount;
    for (u32 i = 0; i < read.size(); ++i)
    {
        if (i < ManoeuvreCount)
        {
            if (read[i])
                m_ManoeuvresTable[i] = std::move(read[i]);
            continue;
        }
        if (!read[i])
            continue; // past the defaults a null has nothing to stand for
        m_ManoeuvresTable.SetCount(count + 1);
        m_ManoeuvresTable[count++] = std::move(read[i]);
    }
    ComputeManoeuvreTimes();
}

void CSceneToyBoat::ArchiveSailTable(CClassicArchive& ar)
{
    if (ar.IsWriting())
    {
        WriteNodTable(ar, TableEntries(m_VoilesTable));
        return;
    }
    const std::vector<CMwNodRef<CVoile>> read = ReadNodTable<CVoile>(ar, CVoile::ClassId, "sails");
    std::vector<CVoile*> sails;
    sails.reserve(read.size());
    for (const CMwNodRef<CVoile>& sail : read)
        if (sail)
            sails.push_back(sail.Get());
    SetSails(sails.data(), static_cast<u32>(sails.size())); // the per-kind lists rebuilt
}

void CSceneToyBoat::ArchiveBoatLinks(CClassicArchive& ar)
{
    if (ar.IsWriting())
    {
        std::vector<CMwNod*> written;
        for (u32 i = 0; i < GetObjectLinkCount(); ++i)
        {
            CSceneObjectLink* link = GetObjectLink(i);
            const CSceneObject* object = link ? link->GetObject() : nullptr;
            if (!link || (object && object->IsKindOf(CSceneSoundSource::ClassId)))
                continue;
            if (link->IsKindOf(CScenePocLink::ClassId) &&
                static_cast<CScenePocLink*>(link)->IsLightTreeLink())
                continue; // made again from the tree
            written.push_back(link);
        }
        WriteNodTable(ar, written);
        return;
    }
    const std::vector<CMwNodRef<CSceneObjectLink>> links =
        ReadNodTable<CSceneObjectLink>(ar, CSceneObjectLink::ClassId, "links");
    for (const CMwNodRef<CSceneObjectLink>& link : links)
    {
        CSceneObject* object = link ? link->GetObject() : nullptr;
        if (!object)
            continue; // a link without object carries nothing
        CSceneObjectLink* given = link.Get();
        AttachObject(object, given);
    }
}

namespace
{
// Reals in their order: the chunks of plain parameter values.
void ArchiveReals(CClassicArchive& ar, std::initializer_list<f32*> values)
{
    for (f32* value : values)
        ar.ArchiveReal(value);
}

void ArchiveCameras(CClassicArchive& ar, CBoatParam& param)
{
    ArchiveReals(ar, {&param.m_CameraFollowReal, &param.m_CameraInsideReal, &param.m_CameraAerialReal});
    ArchiveVec3(ar, param.m_CameraFollow);
    ArchiveVec3(ar, param.m_CameraInside);
    ArchiveVec3(ar, param.m_CameraAerial);
}

// The minimum follow zoom and a real no longer used.
void ArchiveOldZoom(CClassicArchive& ar, CBoatParam& param)
{
    f32 skipped = 0.0f;
    ar.ArchiveReal(&param.m_CameraFollowMinZoom);
    ar.ArchiveReal(&skipped);
}

void ArchiveZoomAndIndicator(CClassicArchive& ar, CBoatParam& param)
{
    ar.ArchiveReal(&param.m_CameraFollowMinZoom);
    ArchiveVec3(ar, param.m_WindIndicatorDistance);
}

// A table of nods no longer used: skipped when read, written empty.
void ArchiveOldTable(CClassicArchive& ar)
{
    if (!ar.IsWriting())
        ReadNodTable<CMwNod>(ar, CMwNod::ClassId, "old table entries");
    else
        WriteNodTable(ar, std::vector<CMwNod*>());
}
} // namespace

void CSceneToyBoat::ArchiveOldRecords(CClassicArchive& ar, bool words)
{
    const bool reading = !ar.IsWriting();
    ArchiveFourteenValues(ar);
    u32 n = 0;
    ar.ArchiveNat32(&n);
    if (reading)
    {
        CheckCount(ar, n, words ? 4u : 12u, words ? "old words" : "old records");
        for (u32 i = 0; i < n; ++i)
        {
            u32 skipped[3];
            ar.ReadNat32(skipped, words ? 1u : 3u);
        }
    }
    if (!words)
    {
        u32 show = m_ShowWindIndicator;
        ar.ArchiveBool(&show);
        if (reading)
            ReadShowWindIndicator(show);
    }
    if (reading)
        CreateDefaultManoeuvres();
    ArchiveVppFile(ar);
}

void CSceneToyBoat::ArchiveOldHull(CClassicArchive& ar)
{
    CBoatParam& param = *m_BoatParam;
    ar.ArchiveBool(&param.m_bIsCata);
    ar.ArchiveReal(&param.m_fBoatWidth);
    ar.ArchiveReal(&param.m_fFlottaison);
    ar.ArchiveReal(&param.m_fOffsetHauteur);
    ar.ArchiveReal(&param.m_fCoefRoulis);
    ar.ArchiveReal(&param.m_fCoefTangage);
    if (ar.IsWriting())
        return;
    if (param.m_bIsCata)
        SetDefaultGiteMulti();
    else
        SetDefaultGiteMono();
}

void CSceneToyBoat::ArchiveBoatType(CClassicArchive& ar)
{
    CBoatParam& param = *m_BoatParam;
    ar.ArchiveNat32(&param.m_BoatType);
    ar.ArchiveReal(&param.m_fFlotteurDeltaHeight);
    if (ar.IsWriting())
        return;
    if (param.m_BoatType == CBoatParam::BoatType_Catamaran ||
        param.m_BoatType == CBoatParam::BoatType_Trimaran)
        SetDefaultGiteMulti();
    else
        SetDefaultGiteMono();
}

void CSceneToyBoat::ArchiveFuncPathMeshRef(CClassicArchive& ar)
{
    CMwNod* nod = m_FuncPathMesh.Get();
    ArchiveRef(ar, nod, CFuncPathMesh::ClassId);
    if (!ar.IsWriting())
        m_FuncPathMesh = nod; // stored as it is: the tree binds it after loading
}

void CSceneToyBoat::ArchiveMotionTeamManagerRef(CClassicArchive& ar)
{
    CMwNod* nod = m_MotionManagerModel.Get();
    ArchiveRef(ar, nod, CMotionTeamManager::ClassId);
    if (!ar.IsWriting())
        SetMotionTeamManager(static_cast<CMotionTeamManager*>(nod));
}

void CSceneToyBoat::ArchiveAnimNodes(CClassicArchive& ar)
{
    u32 version = CMwRefBuffer::ChunkVersion; // not looked at when read
    ar.ArchiveNat32(&version);
    if (ar.IsWriting())
    {
        std::vector<CMwNod*> nods;
        for (u32 i = 0; i < m_AnimList->GetCount(); ++i)
            nods.push_back(m_AnimList->GetAt(i));
        WriteNodTable(ar, nods);
        return;
    }
    for (const CMwNodRef<CMwNod>& nod : ReadNodTable<CMwNod>(ar, CMwNod::ClassId, "animation nodes"))
        m_AnimList->Add(nod.Get()); // the list takes its own class only
    ApplyAnimList();
}

void CSceneToyBoat::ArchiveOldShowIndicator(CClassicArchive& ar)
{
    ArchiveFourteenValues(ar);
    u32 show = m_ShowWindIndicator;
    ar.ArchiveBool(&show);
    if (!ar.IsWriting())
        ReadShowWindIndicator(show);
    ArchiveVppFile(ar);
}

void CSceneToyBoat::ArchiveGiteFileRef(CClassicArchive& ar)
{
    CMwNod* nod = GetGiteFile();
    ArchiveRef(ar, nod, CPlugFileText::ClassId);
    if (ar.IsWriting())
        return;
    SetGiteFile(static_cast<CPlugFileText*>(nod));
    // A curve file the boat refuses goes with the load.
    if (GetGiteFile() != nod)
        CSystemNodArchive::DropReadNod(ar, nod);
}

void CSceneToyBoat::ArchiveTrimAndVppFile(CClassicArchive& ar)
{
    ar.ArchiveBool(&m_bAutoTrim);
    ar.ArchiveReal(&m_fDeltaHissageVA);
    ar.ArchiveReal(&m_fDeltaHissageSpi);
    ar.ArchiveReal(&m_fRudderDragScale);
    u32 show = m_ShowWindIndicator;
    ar.ArchiveBool(&show);
    if (!ar.IsWriting())
        ReadShowWindIndicator(show);
    ArchiveVppFile(ar);
}

void CSceneToyBoat::ArchiveBoatParamRef(CClassicArchive& ar)
{
    CMwNod* nod = m_BoatParam.Get();
    ArchiveRef(ar, nod, CBoatParam::ClassId);
    // Every step reads the parameters: none keeps the present set.
    if (ar.IsWriting() || !nod || nod == m_BoatParam.Get())
        return;
    SetBoatParam(static_cast<CBoatParam*>(nod));
    // The new set brings its type's built-in heel curve; the heel file,
    // read before this chunk, fills the curve again.
    if (CMwNodRef<CPlugFileText> gite(GetGiteFile()); gite)
    {
        SetGiteFile(nullptr);
        SetGiteFile(gite.Get());
    }
}

void CSceneToyBoat::ArchiveAnimListRef(CClassicArchive& ar)
{
    CMwNod* nod = m_AnimList.Get();
    ArchiveRef(ar, nod, CMwRefBuffer::ClassId);
    if (!ar.IsWriting())
        SetAnimList(static_cast<CMwRefBuffer*>(nod)); // none: a new empty list
}

void CSceneToyBoat::ArchiveBoatSoundsRef(CClassicArchive& ar)
{
    CMwNod* nod = m_BoatSounds.Get();
    ArchiveRef(ar, nod, CBoatSounds::ClassId);
    if (!ar.IsWriting())
        SetBoatSounds(static_cast<CBoatSounds*>(nod)); // none: the sounds are skipped
}

u32 CSceneToyBoat::ArchiveInheritedChunk(CClassicArchive& ar, u32 chunkId)
{
    // The wind indicator is built in code: it leaves the tree before the
    // scene object's motion chunk and comes back after the mobil's item
    // chunk (which holds the solid and its tree), so it is never stored.
    const bool reading = !ar.IsWriting();
    if (!reading && chunkId == CSceneObject::ClassId + 3 && m_WindIndicatorTree)
    {
        DestroyWindIndicator();
        m_bIndicatorWithheld = 1;
    }
    const u32 result = CSceneToy::ArchiveChunk(ar, chunkId);
    if (!reading && chunkId == CSceneMobil::ClassId + 5 && m_bIndicatorWithheld)
    {
        m_bIndicatorWithheld = 0;
        CreateWindIndicator();
    }
    return result;
}

u32 CSceneToyBoat::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    CBoatParam& param = *m_BoatParam;
    switch (chunkId)
    {
    case ChunkOldValues:
        ArchiveFourteenValues(ar, 6);
        break;
    case ChunkOldWords:
    case ChunkOldRecords:
        ArchiveOldRecords(ar, chunkId == ChunkOldWords);
        break;
    case ChunkOldHull:
        ArchiveOldHull(ar);
        break;
    case ChunkOldTable:
        ArchiveOldTable(ar);
        break;
    case ChunkBoatType:
        ArchiveBoatType(ar);
        break;
    case ChunkCapsize:
        ArchiveReals(ar, {&param.m_fCoefAccelCataGite, &param.m_fWreckAngle, &param.m_fGiteLofCoef});
        break;
    case ChunkOldRef:
        CSystemNodArchive::ArchiveDroppedNodRef(ar);
        break;
    case ChunkShadowCoefs:
        ArchiveReals(ar, {&param.m_fInertieTangage, &param.m_fGrandVoileCoefDevent,
                          &param.m_fVoileAvantCoefDevent, &param.m_fVoileSpiCoefDevent});
        break;
    case ChunkFuncPathMesh:
        ArchiveFuncPathMeshRef(ar);
        break;
    case ChunkMotionTeamManager:
        ArchiveMotionTeamManagerRef(ar);
        break;
    case ChunkAnimNodes:
        ArchiveAnimNodes(ar);
        break;
    case ChunkEmpty0C:
    case ChunkEmpty0E:
        break;
    case ChunkOtherShadowCoefs:
        ArchiveReals(ar, {&param.m_fCode0CoefDevent, &param.m_fTrinkCoefDevent});
        break;
    case ChunkOldShowIndicator:
        ArchiveOldShowIndicator(ar);
        break;
    case ChunkOldManoeuvres:
    case ChunkManoeuvres:
        ArchiveManoeuvreTable(ar);
        break;
    case ChunkCameras:
        ArchiveCameras(ar, param);
        break;
    case ChunkDeceleration:
        ar.ArchiveReal(&param.m_fCoefInertieDecelerationBateau);
        break;
    case ChunkOscillation:
        ArchiveReals(ar, {&param.m_fAngleOscillationTangage, &param.m_fAngleOscillationGite,
                          &param.m_SpeedOscillationTangage, &param.m_SpeedOscillationGite});
        break;
    case ChunkSails:
        ArchiveSailTable(ar);
        break;
    case ChunkGiteFile:
        ArchiveGiteFileRef(ar);
        break;
    case ChunkOldZoom:
        ArchiveOldZoom(ar, param);
        break;
    case ChunkZoomAndIndicator:
        ArchiveZoomAndIndicator(ar, param);
        break;
    case ChunkEquipierName:
        ar.ArchiveString(&m_EquipierToFollowName);
        break;
    case ChunkTrimAndVppFile:
        ArchiveTrimAndVppFile(ar);
        break;
    case ChunkBoatParam:
        ArchiveBoatParamRef(ar);
        break;
    case ChunkAnimList:
        ArchiveAnimListRef(ar);
        break;
    case ChunkBoatSounds:
        ArchiveBoatSoundsRef(ar);
        break;
    case ChunkLinks:
        ArchiveBoatLinks(ar);
        break;
    default:
        return ArchiveInheritedChunk(ar, chunkId);
    }
    return 0;
}

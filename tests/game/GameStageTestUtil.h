// Helpers of the stage and trigger tests: a concrete stage and a 3D scene
// of the tests (registered, so that files can name them), props that record
// their calls, scripts that record the nodes they ran on, players with a
// mobil, contact lists filled as a physics step leaves them, and memory
// archives of chunks and whole files.
#pragma once

#include "../script/ScriptTestUtil.h"
#include "GameTestUtil.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/nod/MwId.h"
#include "game/GameApp.h"
#include "game/GamePlayer.h"
#include "game/GameStage.h"
#include "game/GameStageProps.h"
#include "game/GameStageTriggers.h"
#include "game/GameTriggerContact.h"
#include "hms/HmsCorpus.h"
#include "hms/HmsItem.h"
#include "plug/PlugFuzzSeed.h"
#include "scene/Scene3d.h"
#include "scene/SceneMobil.h"
#include "scene/SceneSector.h"
#include "script/MwCmdBlockMain.h"
#include "system/SystemNodArchive.h"

#include <string>
#include <vector>

// A stage whose default props are a triggers prop; it logs its calls.
class CTestStage : public CGameStage
{
    MW_DECLARE_CLASS(CTestStage, 0x03FFE000)
public:
    void AddDefaultProps() override { AddProp(new CGameStageTriggers); }
};

// A 3D scene made with one sector "Harbour" holding the mobils "Buoy" and
// "Rock", so that a file that names the scene finds them again.
class CTestScene3d : public CScene3d
{
    MW_DECLARE_CLASS(CTestScene3d, 0x0AFFE000)
public:
    CTestScene3d();
};

// A prop that writes "<name>.<call>" into a shared log.
class CLoggingProp : public CGameStageProps
{
public:
    CLoggingProp(std::vector<std::string>& log, const char* name) : m_Log(log), m_Name(name) {}
    void Begin() override { m_Log.push_back(m_Name + ".Begin"); }
    void Start() override { m_Log.push_back(m_Name + ".Start"); }
    void Stop() override { m_Log.push_back(m_Name + ".Stop"); }
    void OnGameSet() override { m_Log.push_back(m_Name + ".OnGameSet"); }
    void OnSceneSet() override { m_Log.push_back(m_Name + ".OnSceneSet"); }

private:
    std::vector<std::string>& m_Log;
    std::string m_Name;
};

// A player whose activity the test sets.
class CTestPlayer : public CGamePlayer
{
public:
    bool IsActive() override { return m_Active; }
    bool m_Active = true;
};

// An extern variable's initialiser that assigns nothing.
class CQuietInit : public CMwCmdAffectIdent
{
public:
    void Run() override {}
};

// A main block of that this class whose run records its this node, and
// the node of its variable "Trigger" when it has one.
inline CMwNodRef<CMwCmdBlockMain> MakeRecordingScript(std::vector<CMwNod*>& ranOn, u32 thisClassId,
                                                      std::vector<CMwNod*>* triggerSeen = nullptr)
{
    CMwNodRef<CMwCmdBlockMain> main(new CMwCmdBlockMain);
    main->SetThisClassId(thisClassId);
    if (triggerSeen)
    {
        main->DeclareVariable(CFastString("Other"), BlockVariable_Class, 0);
        main->DeclareVariable(CFastString("Trigger"), BlockVariable_Class, 0);
        for (const char* name : {"Other", "Trigger"})
        {
            CQuietInit* init = new CQuietInit;
            init->m_Target.m_Name.Set(name);
            main->AddCmd(init); // held by the block
            main->AddExternVariable(new CMwCmdScriptVarClass, init);
        }
    }
    main->AddCmd(new CTestStatement(
        [&ranOn, triggerSeen](CTestStatement& s)
        {
            auto* block = static_cast<CMwCmdBlockMain*>(s.GetMainBlock());
            ranOn.push_back(block->GetThisNod());
            if (triggerSeen)
                triggerSeen->push_back(block->LookupVariable(CFastString("Trigger"))->GetNod());
        }));
    main->SetParentBlock(nullptr);
    return main;
}

// A mobil of the scene's sector with its item's corpus in the sector's zone.
inline CSceneMobil* AddSceneMobil(CSceneSector* sector, const char* name, f32 x = 0.f)
{
    CSceneMobil* mobil = new CSceneMobil;
    if (name)
        mobil->SetIdName(name);
    GmIso4 at = GmIso4Identity;
    at.SetTranslation(x, 0.f, 0.f);
    sector->AddMobil(mobil, at);
    return mobil;
}

// The corpus of the mobil's item in the zone of its sector.
inline CHmsCorpus* CorpusOf(CSceneMobil* mobil)
{
    return mobil->GetItem()->FindCorpus(mobil->GetSector()->GetZone());
}

// The trigger mobil's corpus records a contact with the other mobil, as the
// physics step leaves it.
inline void AddContact(CSceneMobil* triggerMobil, CSceneMobil* other)
{
    CHmsContact contact;
    contact.m_OtherCorpus = CorpusOf(other);
    CorpusOf(triggerMobil)->GetContacts().Add(contact);
}

// ---- Memory archives ----

// The bytes the node's chunk writes (binary or text); node references
// carry their bodies.
inline std::vector<u8> WriteChunk(CMwNod& nod, u32 chunkId, bool text = false)
{
    CScriptTestArchive ar(true, text);
    nod.ArchiveChunk(ar, chunkId);
    return ar.Bytes();
}

// Reads the chunk from the bytes; false when the read failed. The nodes the
// read made are held until the read is over.
inline bool ReadChunk(CMwNod& nod, u32 chunkId, const std::vector<u8>& bytes, bool text = false)
{
    CScriptTestArchive ar(bytes, true, text);
    try
    {
        nod.ArchiveChunk(ar, chunkId);
    }
    catch (const CClassicBufferException&)
    {
        return false;
    }
    return true;
}

// The node saved as an engine file in memory (also written as a seed of the
// stage fuzz target when SALVORIN_WRITE_FUZZ_SEEDS names a folder).
inline std::vector<u8> SaveKnv(CMwNod& nod, const char* seedName = nullptr, bool text = false)
{
    CClassicBufferMemory stream;
    u32 options = CSystemNodArchive::Option_RFlag;
    if (text)
        options |= CSystemNodArchive::Option_Text;
    EXPECT_TRUE(CSystemNodArchive().SaveToMemoryKeepFid(&stream, &nod, options));
    if (seedName)
        WriteKnvReadSeed(seedName, stream);
    return std::vector<u8>(stream.GetData(), stream.GetData() + stream.GetSize());
}

// The main node of the file; null when the load failed.
inline CMwNodRef<CMwNod> LoadKnv(const std::vector<u8>& bytes)
{
    CClassicBufferMemory stream;
    if (!bytes.empty())
        stream.Write(bytes.data(), static_cast<u32>(bytes.size()));
    CMwNod* out = nullptr;
    CSystemNodArchive loader;
    loader.SetLoadFlags(CSystemNodArchive::LoadFlags_Load);
    if (!loader.LoadFromMemoryKeepFid(&stream, out))
        return {};
    return CMwNodRef<CMwNod>(out);
}

// The label of each member id, in order; a member without a record gives "".
inline std::vector<std::string> MemberLabels(std::initializer_list<u32> memberIds)
{
    std::vector<std::string> labels;
    for (u32 id : memberIds)
    {
        const CMwMemberInfo* info = CMwMemberInfo::FromMemberId(id);
        labels.push_back(info && info->m_Label ? info->m_Label : "");
    }
    return labels;
}

inline std::string IdText(const MwId& id)
{
    return id.GetName().GetText();
}

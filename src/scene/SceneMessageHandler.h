// CSceneMessageHandler: scripted reactions of a mobil without a class of its
// own: a click script run when the mobil is clicked and a contact script run
// when its item touches something in the physics step. Both run with the
// handler as their "this" node and read what happened from its members
// (Mobil, Now, ContactCorpus, ContactNormal, ContactPosition) and from Nod,
// a node of the data's choosing.
//
// Chunks ClassId and ClassId + 1: the click and the contact script as node
// references (a script, or a failed read).
#pragma once

#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"
#include "geometry/GmVec3.h"

class CHmsCorpus;
class CMwCmdScript;
class CSceneMobil;
struct CHmsContact;
struct CScenePickEvent;

class CSceneMessageHandler : public CMwNod
{
    MW_DECLARE_CLASS(CSceneMessageHandler, 0x0A01F000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CMwNod, {ClassId, MwChunk_ReadWrite}, {ClassId + 1, MwChunk_ReadWrite})
public:
    enum : u32
    {
        Member_OnClickScript = ClassId,
        Member_OnContactScript = ClassId + 1,
        Member_Mobil = ClassId + 2,
        Member_Nod = ClassId + 3,
        Member_Now = ClassId + 4,
        Member_ContactCorpus = ClassId + 5,
        Member_ContactNormal = ClassId + 6,
        Member_ContactPosition = ClassId + 7,
    };
    CSceneMessageHandler();
    // Releases both scripts and the node.
    ~CSceneMessageHandler() override;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    // The scripts go through their setters; a longer path sets a member of
    // the script held (nothing without one).
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;

    // Counts the script and tells it that its "this" is a message handler.
    void SetOnClickScript(CMwCmdScript* script);
    void SetOnContactScript(CMwCmdScript* script);
    CMwCmdScript* GetOnClickScript() const { return m_OnClickScript; }
    CMwCmdScript* GetOnContactScript() const { return m_OnContactScript; }
    bool HasClickScript() const { return m_HasClickScript != 0; }
    bool HasContactScript() const { return m_HasContactScript != 0; }

    // The mobil's pointer event: Now is the frame's game time; the click
    // script runs only for an event carrying the click flag.
    void OnClick(CSceneMobil* mobil, const CScenePickEvent* event);
    // A contact of the mobil's item: Now is the time of the timed step being
    // run; the contact script reads the other corpus (for the run only), the
    // normal and the position (kept).
    void OnContact(CSceneMobil* mobil, const CHmsContact* contact);

    CSceneMobil* GetMobil() const { return m_Mobil; }
    CMwNod* GetNod() const { return m_Nod; }
    void SetNod(CMwNod* nod);
    u32 GetNow() const { return m_Now; }
    CHmsCorpus* GetContactCorpus() const { return m_ContactCorpus; }
    const GmVec3& GetContactNormal() const { return m_ContactNormal; }
    const GmVec3& GetContactPosition() const { return m_ContactPosition; }

private:
    // Runs the script with the handler as its "this" (main blocks only).
    void RunScript(CMwCmdScript* script);
    void StoreScript(CMwCmdScript*& slot, u32& flag, CMwCmdScript* script);

    u32 m_HasClickScript = 0;
    u32 m_HasContactScript = 0;
    CMwCmdScript* m_OnClickScript = nullptr;   // counted
    CMwCmdScript* m_OnContactScript = nullptr; // counted
    CMwNod* m_Nod = nullptr;                   // counted
    CSceneMobil* m_Mobil = nullptr;            // not counted: only during a run
    u32 m_Now = 0;
    CHmsCorpus* m_ContactCorpus = nullptr; // not counted: only during a run
    GmVec3 m_ContactNormal{0.f, 0.f, 0.f};
    GmVec3 m_ContactPosition{0.f, 0.f, 0.f};
};

// CNetMasterHost: one host as the master server lists it: a kind byte, the
// host's address, its name, and the server description used to join it. Its
// archive is the advert's body: u8 kind; when reading, a kind of 32 or more
// ends the record there; then the address (6 bytes) and the host name.
#pragma once

#include "foundation/base/FastString.h"
#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"
#include "net/NetAddress.h"

class CNetServerInfo;

class CNetMasterHost : public CMwNod
{
    MW_DECLARE_CLASS(CNetMasterHost, 0x12015000)
    MW_DECLARE_MEMBERS();

public:
    static constexpr u32 MemberHostName = ClassId;
    static constexpr u8 KindEnd = 32;            // a kind byte from here on ends the record
    static constexpr u16 DefaultGamePort = 7000; // the join port of an address without one

    CNetMasterHost();
    ~CNetMasterHost() override;

    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 Archive(CClassicArchive& ar) override;

    // ---- Operations added to CMwNod's, in table order ----
    virtual bool IsAvailable() const { return m_Kind < KindEnd; }
    virtual u8 GetKindFlags() const { return 0; }
    // Shortens one of the names the advert carries by a character (for an
    // advert that must fit a size); false when none can be. RestoreNames
    // puts the full names back.
    virtual bool ShortenAdvertName();
    virtual void RestoreNames();

    // The encoded advert of at most limit bytes (the names shortened until
    // it fits, then restored); shortened tells whether they were.
    CFastString MakeAdvert(u32 limit, bool& shortened);

    // The kind byte from GetKindFlags; the cached advert is emptied.
    void Update();
    void SetFromServerInfo(const CNetServerInfo& info);
    // The address (no longer one of a server description) and the name make
    // the join description, as a record read from an advert does.
    void SetAddress(const CNetAddress& address);
    // The name also goes into the join description unless that one came
    // from a server description.
    void SetHostName(const char* name);

    CNetServerInfo* GetServerInfo() const { return m_ServerInfo.Get(); }

    u8 m_Kind = 0;
    CNetAddress m_Address;
    CFastString m_HostName;
    CMwNodRef<CNetServerInfo> m_ServerInfo;
    CFastString m_Advert; // the encoded advert, made again after each Update
    bool m_AddressFromServerInfo = false;

protected:
    CFastString m_FullHostName; // kept while the advert is made

private:
    // The join description from the address (the game port 7000 when it has
    // none) and the host name.
    void SetJoinDescription();
};

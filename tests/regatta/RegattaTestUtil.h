// Shared pieces of the regatta tests: a temporary configuration folder and a
// game object whose catalogue answers from a small boat list.
#pragma once

#include "platform/Registry.h"
#include "regatta/OrqPlayerInfo.h"
#include "regatta/Salvorin.h"
#include "regatta/SalvorinTestPort.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

// Points the user's configuration folder at a new empty folder for the
// scope's life.
class CTempConfigFolder
{
public:
    CTempConfigFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "salvorin_regatta_XXXXXX").string();
        m_Path = ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
        SetPlatformConfigFolder(m_Path);
    }
    ~CTempConfigFolder()
    {
        SetPlatformConfigFolder("");
        std::error_code error;
        std::filesystem::remove_all(m_Path, error);
    }
    const std::string& Path() const { return m_Path; }

private:
    std::string m_Path;
};

// A game object with one boat list for every class: "Mistral", "Zephyr",
// "Sirocco". Counts the records announced and the race participant rebuilds.
class CCatalogueGame : public CSalvorin
{
public:
    CCatalogueGame() { WithTestServerPort(this); }
    std::vector<std::string> m_Boats = {"Mistral", "Zephyr", "Sirocco"};
    std::vector<COrqPlayerInfo*> m_Changed;
    u32 m_Rebuilds = 0;
    u32 m_BindingSetups = 0;

    bool IsBoatIndexValid(u32 index) const override { return index < m_Boats.size(); }
    CFastString GetBoatName(u32 index, u32* custom) const override
    {
        if (custom != nullptr)
            *custom = 0;
        return CFastString(m_Boats[index < m_Boats.size() ? index : 0].c_str());
    }
    u32 FindBoatByName(const char* name, s32) const override
    {
        for (u32 i = 0; i < m_Boats.size(); ++i)
        {
            if (CFastString(m_Boats[i].c_str()).CompareNoCase(CFastString(name)) == 0)
                return i;
        }
        return 0;
    }
    void OnPlayerInfoChanged(COrqPlayerInfo* info) override { m_Changed.push_back(info); }
    void SetupBindingsConfig(CInputBindingsConfig*) override { ++m_BindingSetups; }
    void BuildRaceParticipants() override { ++m_Rebuilds; }
};

// Little-endian bytes of the archive's binary forms.
struct CBytes
{
    std::vector<u8> m_Bytes;
    CBytes& U32(u32 v)
    {
        for (u32 i = 0; i < 4; ++i)
            m_Bytes.push_back(static_cast<u8>(v >> (8 * i)));
        return *this;
    }
    CBytes& F32(f32 v)
    {
        u32 bits = 0;
        std::memcpy(&bits, &v, 4);
        return U32(bits);
    }
    CBytes& Str(const char* text)
    {
        U32(static_cast<u32>(std::strlen(text)));
        m_Bytes.insert(m_Bytes.end(), text, text + std::strlen(text));
        return *this;
    }
};

// A participant record's node entry: its chunk 0x2102A002 and the end mark.
inline CBytes& RecordEntry(CBytes& b, const char* name, u32 flag = 123, u32 boat = 0)
{
    return b.U32(0x2102A002).Str(name).U32(flag).U32(boat).F32(1).F32(1).F32(1).F32(1).U32(0xFACADE01);
}
// The node entry of a record as it stands.
inline CBytes& RecordEntryOf(CBytes& b, const COrqPlayerInfo* info)
{
    b.U32(0x2102A002).Str(info->m_Name.GetText()).U32(info->m_Flag).U32(info->m_Boat);
    return b.F32(info->m_Color.r)
        .F32(info->m_Color.g)
        .F32(info->m_Color.b)
        .F32(info->m_Color.a)
        .U32(0xFACADE01);
}
// A race description's entry: its archive is the settings word alone.
inline CBytes& RaceDescEntry(CBytes& b, u32 word)
{
    return b.U32(word);
}

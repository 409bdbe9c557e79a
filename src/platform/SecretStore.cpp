/*
 * Keeps named secret strings in their own file, in the registry's form but under a different first
 * line, all under one key. Every call reads the whole file. PlatformSecretSet edits the list and
 * writes it back whole with PlatformReplaceFile, first moving a damaged file aside. An empty value
 * erases a name.
 */
#include "platform/SecretStore.h"

#include "platform/DebugOutput.h"
#include "platform/Registry.h"

#include <cstdio>
#include <vector>

namespace
{
constexpr const char* s_FirstLine = "Salvorin2 secrets 1\n";
constexpr const char* s_Key = "Secrets";

std::string SecretFilePath()
{
    return PlatformGetConfigFolder() + "/" + PlatformSecretFileName;
}

// The file's values; damaged tells a file that exists but breaks the form.
std::vector<SPlatformRegValue> ReadAll(bool* damaged = nullptr)
{
    std::string bytes;
    std::vector<SPlatformRegValue> values;
    // A missing file is not damaged and gives no values; damaged is set only when the file is read
    // but fails to parse.
    const bool bad =
        PlatformReadWholeFile(SecretFilePath(), bytes) && !PlatformRegParseWith(s_FirstLine, bytes, values);
    if (damaged != nullptr)
        *damaged = bad;
    return values;
}

const SPlatformRegValue* Find(const std::vector<SPlatformRegValue>& values, const std::string& name)
{
    for (const SPlatformRegValue& value : values)
    {
        // Only String entries are found. PlatformSecretSet still matches names of any type.
        if (value.m_Type == PlatformReg_String && PlatformRegNameEqual(value.m_Name, name))
            return &value;
    }
    return nullptr;
}
} // namespace

bool PlatformSecretParse(const std::string& bytes, const std::string& name, std::string& value)
{
    value.clear();
    std::vector<SPlatformRegValue> values;
    if (!PlatformRegParseWith(s_FirstLine, bytes, values))
        return false;
    // True for well-formed bytes even when the name is absent (value stays empty); false only for
    // damage.
    if (const SPlatformRegValue* found = Find(values, name))
        value = found->m_Data;
    return true;
}

bool PlatformSecretGet(const std::string& name, std::string& value)
{
    value.clear();
    const std::vector<SPlatformRegValue> values = ReadAll();
    const SPlatformRegValue* found = Find(values, name);
    if (found == nullptr)
        return false;
    value = found->m_Data;
    return true;
}

bool PlatformSecretSet(const std::string& name, const std::string& value)
{
    bool damaged = false;
    std::vector<SPlatformRegValue> values = ReadAll(&damaged);
    bool changed = false;
    bool present = false;
    for (auto it = values.begin(); it != values.end();)
    {
        if (!PlatformRegNameEqual(it->m_Name, name))
        {
            ++it;
            continue;
        }
        // An empty value erases every match. Otherwise the first match is kept and later ones are
        // dropped: with "Token" and "TOKEN" present, setting "x" updates the first and erases the
        // second.
        if (value.empty() || present)
        {
            it = values.erase(it);
            changed = true;
            continue;
        }
        present = true;
        if (it->m_Type != PlatformReg_String || it->m_Data != value)
        {
            it->m_Type = PlatformReg_String;
            it->m_Data = value;
            changed = true;
        }
        ++it;
    }
    if (!present && !value.empty())
    {
        values.push_back(SPlatformRegValue{s_Key, name, PlatformReg_String, value});
        changed = true;
    }
    // Nothing changed, so nothing is written and even a damaged file stays where it is.
    if (!changed)
        return true;
    if (damaged)
    {
        // Kept aside rather than overwritten, for whoever can mend it.
        const std::string aside = SecretFilePath() + PlatformSecretDamagedSuffix;
        // If the damaged file cannot be moved aside, nothing is written.
        if (std::rename(SecretFilePath().c_str(), aside.c_str()) != 0)
            return false;
        PlatformDebugOutput("The secret store was damaged; it is kept beside the new one.\n");
    }
    const std::string folder = PlatformGetConfigFolder();
    // The folder is created first, since the file may be the first one in it.
    return PlatformMakeFolders(folder) &&
           PlatformReplaceFile(folder, SecretFilePath(), PlatformRegFormatWith(s_FirstLine, values));
}

bool PlatformSecretErase(const std::string& name)
{
    return PlatformSecretSet(name, std::string());
}

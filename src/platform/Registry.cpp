/*
 * Keeps the user's registry values in one text file. Each write reads every value, edits the list
 * in memory, formats the whole list and has PlatformReplaceFile write it to a temporary file and
 * rename it over the old one. PlatformRegFormatWith and PlatformRegParseWith are the shared
 * encoder and decoder; they take the first line as a parameter so another store can reuse the
 * form. Plain reads ignore damage, while writes go through ReadForWrite, which copies a damaged
 * file aside first. Notices pass through the replaceable pointer g_Notice, and g_ConfigFolder,
 * when set, overrides the environment's folder.
 */
#include "platform/Registry.h"

#include "platform/DebugOutput.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The line end is part of the magic, so the parser checks the whole first line.
constexpr const char* s_Magic = "Salvorin2 registry 1\n";

std::string g_ConfigFolder;

// Never null, because SetPlatformRegistryNotice substitutes the default for null; Notice calls it
// unchecked.
PlatformRegistryNotice g_Notice = &PlatformRegistryNoticeToDebugOutput;

// Names tried for a damaged file kept aside: ".bad", then ".bad2" to ".bad9".
constexpr int DamagedNameTries = 9;

} // namespace

void PlatformRegistryNoticeToDebugOutput(const char* line)
{
    PlatformDebugOutput(line);
    PlatformDebugOutput("\n");
}

PlatformRegistryNotice SetPlatformRegistryNotice(PlatformRegistryNotice notice)
{
    PlatformRegistryNotice previous = g_Notice;
    // The previous pointer is returned even when it is the default, so a caller can restore it
    // exactly.
    g_Notice = notice != nullptr ? notice : &PlatformRegistryNoticeToDebugOutput;
    return previous;
}

// Only A to Z fold, so "Audio" equals "AUDIO" while bytes outside ASCII must match exactly. A
// length difference answers false before any byte is looked at.
bool PlatformRegNameEqual(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

namespace
{
std::string FilePath()
{
    return PlatformGetConfigFolder() + "/" + PlatformRegistryFileName;
}

} // namespace

bool PlatformReadWholeFile(const std::string& path, std::string& bytes)
{
    // Cleared first, so a failed open leaves bytes empty.
    bytes.clear();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, n);
    std::fclose(file);
    return true;
}

namespace
{
// Writes every byte to the open file, forces them to the disk and closes
// it; false when any step fails.
bool WriteWholeAndClose(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size())
    {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // A write cut short by a signal is retried. Zero or any other error ends the loop with
        // done short of the size, which makes the result false.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    // fsync runs only when every byte went out. The descriptor is closed on every path, so callers
    // must not close it again.
    const bool written = done == bytes.size() && ::fsync(fd) == 0;
    ::close(fd);
    return written;
}
} // namespace

bool PlatformReplaceFile(const std::string& folder, const std::string& path, const std::string& bytes)
{
    // The temporary file sits in the target's folder, so the rename stays within one file system
    // and replaces path in one step.
    std::string temp = folder + "/FbxXXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return false;
    // Owner read and write only, whatever the umask.
    if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0)
    {
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
    }
    const bool written = WriteWholeAndClose(fd, bytes);
    // On any failure the temporary file is removed and the file at path is left untouched.
    if (!written || ::rename(temp.c_str(), path.c_str()) != 0)
    {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

namespace
{
// Reads a decimal number of at most ten digits ended by end, written as the
// format writes it (no leading zero but in "0" itself, so that the file
// formats back to the same bytes); false otherwise.
bool ReadNumber(const std::string& bytes, std::size_t& pos, char end, std::uint64_t& value)
{
    value = 0;
    const std::size_t first = pos;
    std::size_t digits = 0;
    while (pos < bytes.size() && bytes[pos] >= '0' && bytes[pos] <= '9')
    {
        // At most ten digits, so value stays below 10^10 and cannot overflow; three lengths summed
        // later cannot overflow either.
        if (++digits > 10)
            return false;
        value = value * 10 + static_cast<std::uint64_t>(bytes[pos] - '0');
        ++pos;
    }
    if (digits == 0 || pos >= bytes.size() || bytes[pos] != end)
        return false;
    // "0 " is accepted but "012 " is rejected, because formatting never writes a leading zero. For
    // "12 " the result is 12, with pos just past the space.
    if (digits > 1 && bytes[first] == '0')
        return false;
    ++pos;
    return true;
}
} // namespace

std::string PlatformGetConfigFolder()
{
    // An override set by SetPlatformConfigFolder wins; an empty one falls back to the environment.
    if (!g_ConfigFolder.empty())
        return g_ConfigFolder;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored. Without HOME, the folder is relative to the working
    // directory.
    if (config != nullptr && config[0] == '/')
        return std::string(config) + "/Salvorin2";
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : ".") + "/.config/Salvorin2";
}

void SetPlatformConfigFolder(const std::string& folder)
{
    g_ConfigFolder = folder;
}

bool PlatformMakeFolders(const std::string& folder)
{
    // Starting at 1 skips the leading '/' of an absolute path. "/a/b" makes "/a" at i=2 and then
    // "/a/b" at i=4.
    for (std::size_t i = 1; i <= folder.size(); ++i)
    {
        if (i == folder.size() || folder[i] == '/')
        {
            const std::string part = folder.substr(0, i);
            // EEXIST is tolerated for parents that already exist. It is also returned for a plain
            // file, which the stat check below catches.
            if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
                return false;
        }
    }
    struct stat info;
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string PlatformRegFormat(const std::vector<SPlatformRegValue>& values)
{
    return PlatformRegFormatWith(s_Magic, values);
}

bool PlatformRegParse(const std::string& bytes, std::vector<SPlatformRegValue>& values)
{
    return PlatformRegParseWith(s_Magic, bytes, values);
}

std::string PlatformRegFormatWith(const char* firstLine, const std::vector<SPlatformRegValue>& values)
{
    std::string out = firstLine;
    for (const SPlatformRegValue& value : values)
    {
        // For example, a String with key "Game", name "Vol" and data "ab" gives "1 4 3
        // 2\nGameVolab\n". Because the lengths delimit the fields, they may hold spaces or line
        // ends.
        out += std::to_string(value.m_Type) + ' ' + std::to_string(value.m_Key.size()) + ' ' +
               std::to_string(value.m_Name.size()) + ' ' + std::to_string(value.m_Data.size()) + '\n';
        out += value.m_Key;
        out += value.m_Name;
        out += value.m_Data;
        out += '\n';
    }
    return out;
}

bool PlatformRegParseWith(const char* firstLine, const std::string& bytes,
                          std::vector<SPlatformRegValue>& values)
{
    // On false, values keeps the entries parsed before the damage; ReadForWrite's notice counts
    // them.
    values.clear();
    const std::string magic = firstLine;
    // Bytes shorter than the magic compare unequal, so an empty or truncated file is damage.
    if (bytes.compare(0, magic.size(), magic) != 0)
        return false;
    std::size_t pos = magic.size();
    while (pos < bytes.size())
    {
        // Blank lines and spaces after the last value, as a text editor may
        // leave them, end the file.
        if (bytes.find_first_not_of(" \t\r\n", pos) == std::string::npos)
            break;
        std::uint64_t type = 0;
        std::uint64_t lengths[3] = {};
        if (!ReadNumber(bytes, pos, ' ', type) || !ReadNumber(bytes, pos, ' ', lengths[0]) ||
            !ReadNumber(bytes, pos, ' ', lengths[1]) || !ReadNumber(bytes, pos, '\n', lengths[2]))
            return false;
        // left counts the bytes after the header line. total < left guarantees that bytes[pos +
        // total], the closing line end, is in range. For example, left 10 and total 9 require
        // bytes[pos + 9] == '\n'.
        const std::uint64_t left = bytes.size() - pos;
        const std::uint64_t total = lengths[0] + lengths[1] + lengths[2];
        // A Dword of any size but 4, or any other type number, counts as damage.
        const bool known = type == PlatformReg_String || type == PlatformReg_Binary ||
                           (type == PlatformReg_Dword && lengths[2] == 4);
        if (!known || total >= left || bytes[pos + total] != '\n')
            return false;
        SPlatformRegValue value;
        value.m_Type = static_cast<std::uint32_t>(type);
        value.m_Key = bytes.substr(pos, lengths[0]);
        value.m_Name = bytes.substr(pos + lengths[0], lengths[1]);
        value.m_Data = bytes.substr(pos + lengths[0] + lengths[1], lengths[2]);
        values.push_back(std::move(value));
        pos += total + 1;
    }
    return true;
}

namespace
{
void Notice(const std::string& line)
{
    g_Notice(line.c_str());
}

// Writes the bytes to a new file of that name (never over one); false when
// it exists or cannot be written whole.
bool WriteNewFile(const std::string& path, const std::string& bytes)
{
    // O_EXCL makes an existing aside file a failure, so an earlier copy is never overwritten and
    // the caller tries the next name.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return false;
    const bool written = WriteWholeAndClose(fd, bytes);
    // A partial copy is removed, so no half file is left under that name.
    if (!written)
        ::unlink(path.c_str());
    return written;
}

// The values a write starts from. A file that cannot be read is never
// written over: one that cannot be opened stops the write; a damaged one is
// first kept aside as it is (".bad", else ".bad2" to ".bad9"), and the
// values before the damage go on in the new file.
bool ReadForWrite(std::vector<SPlatformRegValue>& values)
{
    values.clear();
    const std::string path = FilePath();
    std::string bytes;
    if (!PlatformReadWholeFile(path, bytes))
    {
        struct stat info;
        // Only a missing file means start from no values. Any other failure, such as a permission
        // error, stops the write.
        if (::stat(path.c_str(), &info) != 0 && errno == ENOENT)
            return true;
        Notice("Cannot read the registry file " + path + ": no value written.");
        return false;
    }
    if (PlatformRegParse(bytes, values))
        return true;
    // The first name not already taken wins. If all nine are taken or fail, nothing is written and
    // the damaged file stays as it is.
    for (int i = 1; i <= DamagedNameTries; ++i)
    {
        const std::string aside = path + ".bad" + (i > 1 ? std::to_string(i) : std::string());
        if (WriteNewFile(aside, bytes))
        {
            Notice("The registry file " + path + " is damaged: kept as " + aside + "; the " +
                   std::to_string(values.size()) + " value(s) before the damage go on in a new one.");
            return true;
        }
    }
    Notice("The registry file " + path + " is damaged and cannot be kept aside: no value written.");
    return false;
}
} // namespace

std::vector<SPlatformRegValue> PlatformRegReadAll()
{
    std::string bytes;
    std::vector<SPlatformRegValue> values;
    // A missing file gives no values and a damaged one gives the values before the damage; neither
    // raises a notice.
    if (PlatformReadWholeFile(FilePath(), bytes))
        PlatformRegParse(bytes, values);
    return values;
}

bool PlatformRegSetValue(const std::string& key, const std::string& name, std::uint32_t type,
                         const std::string& data)
{
    // The same type rule as the parser, so every file written parses back.
    const bool known = type == PlatformReg_String || type == PlatformReg_Binary ||
                       (type == PlatformReg_Dword && data.size() == 4);
    const std::string folder = PlatformGetConfigFolder();
    if (!known || !PlatformMakeFolders(folder))
        return false;
    std::vector<SPlatformRegValue> values;
    if (!ReadForWrite(values))
        return false;
    bool replaced = false;
    // Every matching entry is updated, not just the first, keeping each one's own spelling of key
    // and name. Duplicates can come from a file edited by hand.
    for (SPlatformRegValue& value : values)
    {
        if (PlatformRegNameEqual(value.m_Key, key) && PlatformRegNameEqual(value.m_Name, name))
        {
            value.m_Type = type;
            value.m_Data = data;
            replaced = true;
        }
    }
    // A new value goes to the end, so file order is insertion order.
    if (!replaced)
        values.push_back(SPlatformRegValue{key, name, type, data});
    return PlatformReplaceFile(folder, FilePath(), PlatformRegFormat(values));
}

bool PlatformRegQueryValue(const std::string& key, const std::string& name, std::uint32_t& type,
                           std::string& data)
{
    // The whole file is read on every query, and the first match in file order wins.
    for (const SPlatformRegValue& value : PlatformRegReadAll())
    {
        if (PlatformRegNameEqual(value.m_Key, key) && PlatformRegNameEqual(value.m_Name, name))
        {
            type = value.m_Type;
            data = value.m_Data;
            return true;
        }
    }
    return false;
}

bool PlatformRegQueryDword(const std::string& key, const std::string& name, std::uint32_t& value)
{
    std::uint32_t type = 0;
    std::string data;
    if (!PlatformRegQueryValue(key, name, type, data) || type != PlatformReg_Dword || data.size() != 4)
        return false;
    value = 0;
    // Little-endian: data bytes 0x10 0x27 0 0 give 16 + 39 × 256 = 10000.
    for (std::size_t i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(data[i])) << (8 * i);
    return true;
}

bool PlatformRegSetDword(const std::string& key, const std::string& name, std::uint32_t value)
{
    std::string data(4, '\0');
    // The inverse: 10000 becomes 0x10, 0x27, 0, 0.
    for (std::size_t i = 0; i < 4; ++i)
        data[i] = static_cast<char>(value >> (8 * i));
    return PlatformRegSetValue(key, name, PlatformReg_Dword, data);
}

bool PlatformRegQueryText(const std::string& key, const std::string& name, std::string& text, std::size_t max)
{
    std::uint32_t type = 0;
    std::string data;
    if (!PlatformRegQueryValue(key, name, type, data) || type != PlatformReg_String)
        return false;
    // A stored terminating zero ends the text, as a reader of the value sees it.
    const std::size_t end = data.find('\0');
    if (end != std::string::npos)
        data.resize(end);
    // max counts the terminating zero, so with 128 a text of 127 bytes fits and one of 128 does
    // not. On false, text is left as it was.
    if (data.empty() || data.size() >= max)
        return false;
    text = data;
    return true;
}

// CPlugFile: the base of the resources that stand for one file on disk in a
// foreign format (images, sounds, shader texts, texts). The file is the
// node's file id. A node is made from a file name by CreateFromExtension,
// which picks the class from the name's extension chain; each class reads
// and writes its format in ImportFromFile / ExportToFile. Inside an engine
// archive the node's body is exactly what ArchiveWrite wrote (no chunks, no
// end mark).
#pragma once

#include "foundation/base/FastString.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/param/MwMemberInfo.h"
#include "plug/base/Plug.h"

class CSystemFid;

class CPlugFile : public CPlug
{
    MW_DECLARE_CLASS(CPlugFile, 0x09020000)
    MW_DECLARE_MEMBERS();

public:
    CPlugFile();
    ~CPlugFile() override;

    // Replaces the chunk loop: ArchiveWrite when writing, ArchiveRead when
    // reading; their result.
    u32 Archive(CClassicArchive& ar) override;

    // ---- Operations added to CMwNod's, in table order ----
    // The content embedded in an engine archive; base: nothing, 0.
    virtual u32 ArchiveRead(CClassicArchive& ar);
    virtual u32 ArchiveWrite(CClassicArchive& ar);
    // Makes and saves the engine resource wrapping this file; base: nothing.
    virtual void CreateResource(const CFastString& targetPath);
    // ImportFromFile of the node's own file; 0 without a file id.
    virtual u32 Reload();
    // The extension written (no leading dot); base: null.
    virtual const char* GetSaveExtension() const;

    // The ReGenerate action.
    void ReGenerate();

    // A new node (count 0) of the file class the name's extension chain
    // selects, or null. The file is not read.
    static CPlugFile* CreateFromExtension(CSystemFid* fid);
    // The class id the chain of a file name selects, or 0.
    static u32 GetClassIdOfFileName(const char* fileName);
    // Installs CreateFromExtension as the system layer's file-class hook.
    static void InstallFileClassHook();

    // Name and extensions (no folder) of a disk-file id; out unchanged else.
    void GetFileName(CFastString& out) const;
    // Full path of a disk-file id; out unchanged else.
    void GetFullFileName(CFastString& out) const;
    // ExportToFile to the node's own file; nothing without a file id.
    void SaveToOwnFile();
};

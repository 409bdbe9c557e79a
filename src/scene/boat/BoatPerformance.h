// CBoatPerformance: what a boat reads from its data texts: the four polar
// tables, one per sail set ("VoileAvant", "Spi", "Code0", "Trink"), from a
// "VPP_FILE" (tables 1 and 2) or "VPP_FILE2" (tables 1 to 4) text, and the
// heel curve from a "GITE_CURVE" text. The boat holds one and routes its
// VppFile and GiteFile members here.
#pragma once

#include "anim/FuncKeysReal.h"
#include "foundation/nod/MwNod.h"
#include "plug/text/PlugFileText.h"
#include "scene/boat/BoatPolar.h"

class CBoatPerformance
{
public:
    static constexpr u32 TableCount = 4;

    CBoatPerformance();

    // The same file does nothing. Otherwise the held file is released, all
    // tables cleared, and a new file is parsed (with the speed scaling) from
    // one continuing token index and held. A wrong first token leaves the
    // tables empty, silently; a refused table leaves it and the tables after
    // it empty and logs one line naming the file.
    void SetVppFile(CPlugFileText* file);
    // The same file does nothing; null releases the held file and keeps the
    // curve. A text that does not start with "GITE_CURVE" or holds a refused
    // count, key order or value logs "Bad Gite file format !" and changes
    // nothing; otherwise its pairs fill the curve and the file is held.
    void SetGiteFile(CPlugFileText* file);

    CBoatPolar& GetPolar(u32 table) { return m_Polars[table]; }
    CFuncKeysReal& GetGiteCurve() { return *m_GiteCurve; }
    CPlugFileText* GetVppFile() const { return m_VppFile.Get(); }
    CPlugFileText* GetGiteFile() const { return m_GiteFile.Get(); }

private:
    CBoatPolar m_Polars[TableCount];
    CMwNodRef<CFuncKeysReal> m_GiteCurve;
    CMwNodRef<CPlugFileText> m_VppFile;
    CMwNodRef<CPlugFileText> m_GiteFile;
};

/*
 * Builds the master-server session around an advert record it only points to; each
 * HttpScoresResults call appends a copy of its arguments to a list that GetScoresResultsSent
 * returns.
 */
#include "net/OrqNetMasterServer.h"

// Created by the game only: no factory.
MW_REGISTER_ABSTRACT(COrqNetMasterServer, CMwNod)

COrqNetMasterServer::COrqNetMasterServer(COrqNetMasterHost* advert) : m_Advert(advert) {}

COrqNetMasterServer::~COrqNetMasterServer() = default;

void COrqNetMasterServer::HttpScoresResults(const MwId& raceId, const CFastBuffer<CFastString>& logins,
                                            const CFastBuffer<u32>& scores)
{
    // Each call adds one entry, even when the lists are empty; the race id is kept as its name
    // text.
    SScoresResults& sent = m_ScoresResultsSent.AddUninit();
    sent.m_RaceId = raceId.GetName();
    sent.m_Logins = logins;
    sent.m_Scores = scores;
}

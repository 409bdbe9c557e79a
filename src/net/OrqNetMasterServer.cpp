#include "net/OrqNetMasterServer.h"

// Created by the game only: no factory.
MW_REGISTER_ABSTRACT(COrqNetMasterServer, CMwNod)

COrqNetMasterServer::COrqNetMasterServer(COrqNetMasterHost* advert) : m_Advert(advert) {}

COrqNetMasterServer::~COrqNetMasterServer() = default;

#include "net/OrqNetMasterHost.h"

// Created by the game only: no factory.
MW_REGISTER_ABSTRACT(COrqNetMasterHost, CMwNod)

COrqNetMasterHost::COrqNetMasterHost() = default;

COrqNetMasterHost::~COrqNetMasterHost() = default;

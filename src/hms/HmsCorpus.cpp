#include "hms/HmsCorpus.h"

MW_REGISTER_CLASS(CHmsCorpus, CHmsZoneElem)

CHmsCorpus::CHmsCorpus() = default;

CHmsCorpus::~CHmsCorpus() = default;

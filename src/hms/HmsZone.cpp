#include "hms/HmsZone.h"

MW_REGISTER_CLASS(CHmsZone, CMwNod)

CHmsZone::CHmsZone() = default;

CHmsZone::~CHmsZone() = default;

#include "UI/LerpType.h"

namespace KestUI
{

const char* GetLerpTypeName(LerpType) { return "Invalid"; }
LerpType GetLerpTypeFromName(const char*) { return kLerpTypeInvalid; }
float EvaluateLerp(LerpType, float t) { return t; }

} // namespace KestUI

/*
 * Defines the one shared fade pointer, null until something sets it.
 */
#include "core/match_fade.h"

MatchFade* MatchFade::active = nullptr;

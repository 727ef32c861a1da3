#pragma once
// The content check (--check-content): loads every scene and template of an assets folder
// through the World and reports every problem, one per line on standard output.
#include <string>

/// Returns 0 when all content loads, 1 when anything failed.
int runContentCheck(const std::string& assetsDir);

/*
 * Checks a designer value against its field's rules and words a broken one as the end of a
 * message, an empty string meaning that the value passes. A visitor's position is spelled from the
 * steps entered so far. numberProblem leaves the verdict to numberKeepsRules, so the plain test
 * and the worded one agree.
 */
#include "platform/scene/contract.h"

#include <cmath>
#include <cstdio>

namespace engine {

const char* nameKindWord(NameKind kind) {
    switch (kind) {
        case NameKind::Scene: return "scene";
        case NameKind::Effect: return "effect";
        case NameKind::Sound: return "sound";
        case NameKind::Item: return "item";
        case NameKind::Stage: return "stage";
        case NameKind::None: break;
    }
    return "";
}

std::string FieldVisitor::where() const {
    std::string s;
    // depth_ may run past kMaxSteps, because push counts steps it has no room to store; the second
    // bound keeps the loop inside the array, and the path then ends early.
    for (size_t i = 0; i < depth_ && i < kMaxSteps; ++i) {
        if (steps_[i].field) {
            if (!s.empty()) s += '.';
            s += steps_[i].field;
        } else {
            s += "[" + std::to_string(steps_[i].index) + "]";
        }
    }
    return s;
}

namespace {
// A number as a designer wrote it: no trailing zeros.
std::string shortNumber(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", v);
    return buf;
}
}  // namespace

bool numberKeepsRules(const FieldRules& r, double v) {
    // The comparisons are negated so that NaN, for which each of them is false, breaks a bound
    // instead of slipping through.
    if (r.hasMin && (r.minExclusive ? !(v > r.min) : !(v >= r.min))) return false;
    if (r.hasMax && !(v <= r.max)) return false;
    return true;
}

std::string numberProblem(const FieldRules& r, double v) {
    if (numberKeepsRules(r, v)) return {};
    std::string is = "is " + shortNumber(v) + "; it must be ";
    if (r.hasMin && r.hasMax) return is + "between " + shortNumber(r.min) + " and " + shortNumber(r.max);
    if (r.hasMin && r.minExclusive) return is + (r.min == 0 ? std::string("positive") : "above " + shortNumber(r.min));
    if (r.hasMin) return is + "at least " + shortNumber(r.min);
    // Only the upper bound can be broken here: the value failed and the field has no minimum.
    return is + "at most " + shortNumber(r.max);
}

std::string textProblem(const FieldRules& r, const std::string& v) {
    if (r.required && v.empty()) return "is required but empty";
    if (r.refused && r.refused(v)) return "\"" + v + "\" " + (r.refusedWhy ? r.refusedWhy : "may not be used here");
    return {};
}

std::string referenceProblem(const FieldRules& r, bool set) {
    return r.required && !set ? "is required but not set" : std::string();
}

std::string templateProblem(const FieldRules& r, bool set) {
    return r.required && !set ? "is required but names no template" : std::string();
}

std::string listProblem(const FieldRules& r, size_t size) {
    return r.nonEmpty && size == 0 ? "is required but the list is empty" : std::string();
}

}  // namespace engine

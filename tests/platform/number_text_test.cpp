// Numbers as text: the same digits on every build (the browser's standard library has no
// floating-point to_chars/from_chars, so the game uses these everywhere).
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <utility>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/base/number_text.h"

namespace {

struct FixedCase {
    float value;
    const char* text;
};

TEST(NumberText, FixedUsesTheFewestDecimalsThatReadBack) {
    const FixedCase cases[] = {
        {0.0f, "0"},         {2.0f, "2"},           {1.5f, "1.5"},       {-0.25f, "-0.25"},
        {0.1f, "0.1"},       {1.2345678f, "1.2345678"}, {3.0000002f, "3.0000002"},
        {100.0f, "100"},     {1e7f, "10000000"},    {0.001f, "0.001"},   {16777216.0f, "16777216"},
    };
    for (const auto& c : cases) EXPECT_EQ(engine::formatFixed(c.value), c.text) << c.text;
}

// What the digits must be, by their definition: the fewest places whose print reads back.
std::string fewestPlacesByPrinting(float v) {
    char buffer[64];
    int length = 0;
    for (int places = 0; places <= 45; ++places) {
        length = std::snprintf(buffer, sizeof buffer, "%.*f", places, static_cast<double>(v));
        if (length < 0 || length >= static_cast<int>(sizeof buffer)) break;
        if (std::strtof(buffer, nullptr) == v) break;
    }
    return std::string(buffer, static_cast<size_t>(std::max(length, 0)));
}

void expectFixedDigits(float v) {
    std::string text = engine::formatFixed(v);
    EXPECT_EQ(text, fewestPlacesByPrinting(v)) << "bits of " << text;
#if defined(__cpp_lib_to_chars)
    // Where the standard library has it, the digits are exactly its shortest fixed form.
    if (std::isfinite(v) && std::fabs(v) < 1e16f) {
        char digits[64];
        auto end = std::to_chars(digits, digits + sizeof digits, v, std::chars_format::fixed).ptr;
        EXPECT_EQ(text, std::string(digits, end));
    }
#endif
}

TEST(NumberText, FixedHasTheFewestDigitsThatReadBackAtEveryMagnitude) {
    // Float bit patterns in a stride through each range: the game's attack delays, and the
    // magnitudes on both sides of where digits are found without printing (1e-6 and 1e9).
    const std::pair<float, float> ranges[] = {{0.5f, 4.0f},   {-4.0f, -0.5f}, {1e-8f, 1e-5f}, {0.001f, 0.01f},
                                              {100, 1000},    {1e6f, 1e7f},   {5e8f, 4e9f},   {1e15f, 1e17f}};
    for (auto [from, to] : ranges) {
        uint32_t first, last;
        std::memcpy(&first, &from, 4);
        std::memcpy(&last, &to, 4);
        if (first > last) std::swap(first, last);  // negative floats count down
        const uint32_t stride = ((last - first) / 4000) | 1;
        for (uint32_t bits = first; bits < last; bits += stride) {
            float v;
            std::memcpy(&v, &bits, 4);
            expectFixedDigits(v);
        }
    }
    for (float v : {0.0f, -0.0f, 1e-40f, std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                    std::numeric_limits<float>::quiet_NaN(), 0.5f, 1e9f, 16777217.0f})
        expectFixedDigits(v);
}

TEST(NumberText, FixedStopsAtTheEndOfTheBuffer) {
    char digits[4] = {'x', 'x', 'x', 'x'};
    char* end = engine::formatFixed(digits, digits + 3, 1.2345f);
    EXPECT_EQ(std::string(digits, end), "1.2");
    EXPECT_EQ(digits[3], 'x');
}

struct ParseCase {
    const char* text;
    bool ok;
    double value;
};

TEST(NumberText, ParseDecimalAcceptsOnlyPlainDecimalForms) {
    const ParseCase cases[] = {
        {"0", true, 0},        {"12", true, 12},      {"-3.5", true, -3.5},  {"0.25", true, 0.25},
        {".5", true, 0.5},     {"2.", true, 2},       {"1e3", true, 1000},   {"1.5E-2", true, 0.015},
        {"2e+1", true, 20},    {"", false, 0},        {"-", false, 0},       {".", false, 0},
        {"+1", false, 0},      {" 1", false, 0},      {"1 ", false, 0},      {"1e", false, 0},
        {"1e+", false, 0},     {"inf", false, 0},     {"nan", false, 0},     {"0x10", false, 0},
        {"1,5", false, 0},     {"--1", false, 0},     {"1e999", false, 0},   {"1.2.3", false, 0},
    };
    for (const auto& c : cases) {
        double v = -7;
        EXPECT_EQ(engine::parseDecimal(c.text, v), c.ok) << '"' << c.text << '"';
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        }
    }
}

}  // namespace

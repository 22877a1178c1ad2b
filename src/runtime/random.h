// Random numbers: a lagged-Fibonacci generator over 55 words, the only source of chance.
#pragma once

#include <cstdint>

#include "runtime/clock.h"

// Refills the table from seed and resets the indices.
void SeedRandom(std::uint16_t seed);

// Advances the generator; returns 0 to n - 1, or the raw 16-bit word when n is 0.
std::uint16_t RandomBelow(std::uint16_t n);

// The sum of count draws of RandomBelow(n), n at least 1, made in turn: the same draws as
// count calls, with the generator held in registers between them.
std::uint32_t SumBelow(std::uint16_t n, std::uint16_t count);

// A draw of 0 to bound - 1 for a bound of 1 or more that may pass 16 bits: exactly one
// RandomBelow(bound) when the bound fits in 16 bits, else two raw words, the high one first,
// combined as (high << 16 | low) % bound.
std::uint32_t RandomBelowWide(std::uint32_t bound);

// The seed a time of day gives: hour and minute, plus second and hundredths, as byte pairs.
std::uint16_t SeedForTime(const TimeOfDay& time);

// Seeds the generator from the clock; called once per run. Returns the seed.
std::uint16_t SeedFromClock();

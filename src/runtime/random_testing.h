// Seams into the random generator's state for the tests; the program never calls them.
#pragma once

#include <cstddef>
#include <cstdint>

// Table word k, 0 to 54, for checking the seeding.
std::uint16_t RandomTableWord(std::size_t k);

// Puts the generator back in its never-seeded start state.
void ResetRandom();

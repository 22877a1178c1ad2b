// A seam into the draws' state for the tests; the program never calls it.
#pragma once

// Forgets the own lists and the order of every list, and repeats again.
void ResetListDraws();

// Main flow and screens: title, menu loop with one sheet per choice, farewell.
#pragma once

// Runs the whole dialogue; returns when the user chooses 0.
void RunProgram();

/*
 * Hands control to demarrer and returns its answer as the exit code.
 */
#include "demarrage.hpp"

int main() { return korvel::demarrer(); }

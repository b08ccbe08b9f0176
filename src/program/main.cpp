/*
 * Hands the command line to ProgramMain and returns its exit status.
 */
#include "program/program.h"

int main(int argc, char** argv) { return ebsim::ProgramMain(argc, argv); }

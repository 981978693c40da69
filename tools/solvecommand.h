// "quillfen-tool solve": the command line of the exact solver.
#pragma once

// The arguments after "solve". Returns the exit status: 0; 1 when --time
// or an interrupt stopped the solve before its value was proven (the first
// output line is then "unknown", and the table is saved all the same); or 2
// after a message on standard error for a bad FEN, move or option.
int runSolveCommand(int argc, char** argv);

// ebook: the viewer stub. Every e-book is a copy of this program with a
// payload appended; it shows the book found at the end of its own file.
//
// The program takes no options. For tests and benchmarks, the environment
// variable QB_EBOOK_EXIT_AFTER_LOAD makes it report the loaded start page
// and exit (see viewer/app/load_report.h).
#include "viewer/app/viewer_program.h"

int main(int argc, char** argv) { return qb::RunViewer(argc, argv); }

// Fontconfig keeps its configuration for the life of the process and the
// font engine, rightly, never tears it down; the leak checker would count
// that as lost. Only allocations made inside fontconfig are excused.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

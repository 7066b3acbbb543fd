// fir_rows for the plain x86-64 instruction set: 2 doubles a register.
#define FIR_ROWS_NAME fir_rows_sse2
#define FIR_ROWS_LANES 2
#define FIR_ROWS_REGISTERS 6
#include "dsp/fir_rows_kernel.inc"

// fir_rows for processors with AVX2: 4 doubles a register.
#define FIR_ROWS_NAME fir_rows_avx2
#define FIR_ROWS_LANES 4
#define FIR_ROWS_REGISTERS 6
#include "dsp/fir_rows_kernel.inc"

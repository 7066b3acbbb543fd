// fm_angles for processors with AVX2: four samples a register.
#define FM_ANGLES fm_angles_avx2
#include "dsp/fm_angles_kernel.inc"

#pragma once

// The input's sample format lives with the routines that read it.
#include "dsp/le16.h"

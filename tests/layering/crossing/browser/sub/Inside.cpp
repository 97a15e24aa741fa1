// Inside its layer: not a crossing.
#include "../Inside.h"

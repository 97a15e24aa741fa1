#include "../app/zgui.h"

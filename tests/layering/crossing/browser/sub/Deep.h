#pragma once
#include "../../dialogs/BaseDlg.h"

#include "keystone/qvl_keystone2.h"

#include "korvel/lan/wifi_runtime.hpp"

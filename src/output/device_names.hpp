// The device-name rule is in names/; this header stays until the clip side includes it there.
#pragma once

#include "names/device_names.hpp"

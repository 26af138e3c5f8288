// The unit Utils: settings store, window placement, message boxes, version
// stamp, printf-style texts and shell opening.
#pragma once

#include "messages.h"
#include "placement.h"
#include "reginifile.h"
#include "shellopen.h"
#include "versioninfo.h"

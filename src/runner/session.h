// What a command works with: the loaded component and the options it was started with.
#pragma once

#include "component.h"
#include "options.h"

struct Session {
    Component& component;
    const Options& options;
};

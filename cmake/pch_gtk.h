#pragma once
#include "pch_core.h"

#include <gtkmm.h>
#include <webkit/webkit.h>

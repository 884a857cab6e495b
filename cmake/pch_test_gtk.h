#pragma once
#include "pch_gtk.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

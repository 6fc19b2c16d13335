#pragma once
#include <cmath>
#include "library/batch.hpp"

// The drawing database in one include.
#pragma once

#include "arxhost/dbdatabase.h"
#include "arxhost/dbentget.h"
#include "arxhost/dbents.h"
#include "arxhost/dbsymtb.h"

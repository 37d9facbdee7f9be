#pragma once
// The whole automation stand-in: types, BSTR, VARIANT, SAFEARRAY, IDispatch and text conversion.
#include "automation/bstr.h"
#include "automation/dispatch.h"
#include "automation/safearray.h"
#include "automation/text.h"
#include "automation/types.h"
#include "automation/variant.h"

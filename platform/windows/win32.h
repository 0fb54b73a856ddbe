#pragma once
// <windows.h> as the Windows code of the project includes it: without the rarely used parts and
// without the min and max macros (libstdc++ may have asked for the latter already).
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

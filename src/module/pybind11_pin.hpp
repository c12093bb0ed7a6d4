#pragma once
// Included by every file that reads pybind11's internals (the layouts of instances, type
// records and function records): the module builds against 2.11.1 alone, and another version
// only after the upgrade drill in ARCHITECTURE.md ("pybind11 version") has checked every read.

#include <pybind11/pybind11.h>

#if PYBIND11_VERSION_HEX != 0x020B0100
#error "pybind11 internals are read as 2.11.1 lays them out: see ARCHITECTURE.md, pybind11 version"
#endif

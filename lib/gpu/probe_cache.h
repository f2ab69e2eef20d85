// The remembered answer "this machine has no usable OpenCL device": kept per machine state in the user's
// cache folder ($XDG_CACHE_HOME/phasenhof, else ~/.cache/phasenhof), so that a run on a machine without a
// graphics device loads neither the OpenCL loader nor its drivers and compilers. The answer holds only
// while everything that decides the probe is unchanged (the loader's settings, its ICD files and their
// libraries, the library cache, graphics device nodes and display-class PCI devices). Thread-safe; a
// missing or unwritable cache folder only means that the probe runs every time, and anything but a regular
// file in the cache file's place (a FIFO, a device) is no answer and is never waited on.
#pragma once

#include <string>

namespace ph::phm {

// The text that names everything the probe's answer depends on, one fact per line.
std::string probe_key();

// The cache file for a key ("" without a cache folder).
std::string probe_cache_file(const std::string& key);

// True when an earlier probe under the same key found no usable device.
bool known_without_device(const std::string& key);
// Notes the probe's answer under the key: no usable device is kept, a device found drops the note.
void remember_probe(const std::string& key, bool found_device);

}  // namespace ph::phm

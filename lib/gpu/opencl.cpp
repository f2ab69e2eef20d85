/*
 * Finds the OpenCL functions at run time and turns OpenCL error codes into text. The first call of
 * opencl() runs load(), which looks up each function of the PH_CL_FUNCTIONS list by name; later
 * calls return the same pointer. A failed load is kept too, so a null answer stays null for the
 * rest of the process. error_name() does not need the table.
 */
#include "gpu/opencl.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

namespace ph::phm {

namespace {

OpenCl* load() {
  void* lib = dlopen("libOpenCL.so.1", RTLD_NOW | RTLD_LOCAL);
  if (lib == nullptr) return nullptr;
  static OpenCl table;
  bool complete = true;
// The header's list drives both the table's members and these lookups, so a function added there
// is also loaded here. One missing symbol leaves complete false for good, and callers get a full
// table or null, never one with gaps.
#define PH_CL_LOAD(name)                                                    \
  table.name = reinterpret_cast<decltype(&::name)>(dlsym(lib, #name));      \
  complete = complete && table.name != nullptr;
  PH_CL_FUNCTIONS(PH_CL_LOAD)
#undef PH_CL_LOAD
  // The loader stays open for the process: its platforms hold code and threads of their own.
  return complete ? &table : nullptr;
}

}  // namespace

const OpenCl* opencl() {
  static OpenCl* table = load();
  return table;
}

const char* error_name(cl_int code) {
  switch (code) {
#define PH_CL_NAME(c) \
  case c: return #c;
    PH_CL_NAME(CL_DEVICE_NOT_FOUND)
    PH_CL_NAME(CL_DEVICE_NOT_AVAILABLE)
    PH_CL_NAME(CL_COMPILER_NOT_AVAILABLE)
    PH_CL_NAME(CL_MEM_OBJECT_ALLOCATION_FAILURE)
    PH_CL_NAME(CL_OUT_OF_RESOURCES)
    PH_CL_NAME(CL_OUT_OF_HOST_MEMORY)
    PH_CL_NAME(CL_PROFILING_INFO_NOT_AVAILABLE)
    PH_CL_NAME(CL_MEM_COPY_OVERLAP)
    PH_CL_NAME(CL_IMAGE_FORMAT_MISMATCH)
    PH_CL_NAME(CL_IMAGE_FORMAT_NOT_SUPPORTED)
    PH_CL_NAME(CL_BUILD_PROGRAM_FAILURE)
    PH_CL_NAME(CL_MAP_FAILURE)
    PH_CL_NAME(CL_MISALIGNED_SUB_BUFFER_OFFSET)
    PH_CL_NAME(CL_EXEC_STATUS_ERROR_FOR_EVENTS_IN_WAIT_LIST)
    PH_CL_NAME(CL_COMPILE_PROGRAM_FAILURE)
    PH_CL_NAME(CL_LINKER_NOT_AVAILABLE)
    PH_CL_NAME(CL_LINK_PROGRAM_FAILURE)
    PH_CL_NAME(CL_DEVICE_PARTITION_FAILED)
    PH_CL_NAME(CL_KERNEL_ARG_INFO_NOT_AVAILABLE)
    PH_CL_NAME(CL_INVALID_VALUE)
    PH_CL_NAME(CL_INVALID_DEVICE_TYPE)
    PH_CL_NAME(CL_INVALID_PLATFORM)
    PH_CL_NAME(CL_INVALID_DEVICE)
    PH_CL_NAME(CL_INVALID_CONTEXT)
    PH_CL_NAME(CL_INVALID_QUEUE_PROPERTIES)
    PH_CL_NAME(CL_INVALID_COMMAND_QUEUE)
    PH_CL_NAME(CL_INVALID_HOST_PTR)
    PH_CL_NAME(CL_INVALID_MEM_OBJECT)
    PH_CL_NAME(CL_INVALID_IMAGE_FORMAT_DESCRIPTOR)
    PH_CL_NAME(CL_INVALID_IMAGE_SIZE)
    PH_CL_NAME(CL_INVALID_SAMPLER)
    PH_CL_NAME(CL_INVALID_BINARY)
    PH_CL_NAME(CL_INVALID_BUILD_OPTIONS)
    PH_CL_NAME(CL_INVALID_PROGRAM)
    PH_CL_NAME(CL_INVALID_PROGRAM_EXECUTABLE)
    PH_CL_NAME(CL_INVALID_KERNEL_NAME)
    PH_CL_NAME(CL_INVALID_KERNEL_DEFINITION)
    PH_CL_NAME(CL_INVALID_KERNEL)
    PH_CL_NAME(CL_INVALID_ARG_INDEX)
    PH_CL_NAME(CL_INVALID_ARG_VALUE)
    PH_CL_NAME(CL_INVALID_ARG_SIZE)
    PH_CL_NAME(CL_INVALID_KERNEL_ARGS)
    PH_CL_NAME(CL_INVALID_WORK_DIMENSION)
    PH_CL_NAME(CL_INVALID_WORK_GROUP_SIZE)
    PH_CL_NAME(CL_INVALID_WORK_ITEM_SIZE)
    PH_CL_NAME(CL_INVALID_GLOBAL_OFFSET)
    PH_CL_NAME(CL_INVALID_EVENT_WAIT_LIST)
    PH_CL_NAME(CL_INVALID_EVENT)
    PH_CL_NAME(CL_INVALID_OPERATION)
    PH_CL_NAME(CL_INVALID_GL_OBJECT)
    PH_CL_NAME(CL_INVALID_BUFFER_SIZE)
    PH_CL_NAME(CL_INVALID_MIP_LEVEL)
    PH_CL_NAME(CL_INVALID_GLOBAL_WORK_SIZE)
    PH_CL_NAME(CL_INVALID_PROPERTY)
#undef PH_CL_NAME
    default: break;
  }
  // Known codes return string literals, but this text belongs to the calling thread and the next
  // unknown code on that thread overwrites it. CL_SUCCESS has no case, so 0 gives "OpenCL error
  // 0".
  thread_local std::string text;
  text = "OpenCL error " + std::to_string(code);
  return text.c_str();
}

}  // namespace ph::phm

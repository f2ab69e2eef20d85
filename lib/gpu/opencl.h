// The OpenCL 1.2 entry points the graphics layer uses, taken from the ICD loader libOpenCL.so.1 with dlopen
// at the first call of `opencl()`, so the library loads and answers on a machine without OpenCL. Thread-safe
// loading; the table lives for the process.
#pragma once

#ifndef CL_TARGET_OPENCL_VERSION
#define CL_TARGET_OPENCL_VERSION 120
#endif
#include <CL/cl.h>

namespace ph::phm {

struct OpenCl {
#define PH_CL_FUNCTIONS(X)    \
  X(clGetPlatformIDs)         \
  X(clGetPlatformInfo)        \
  X(clGetDeviceIDs)           \
  X(clGetDeviceInfo)          \
  X(clCreateContext)          \
  X(clReleaseContext)         \
  X(clCreateCommandQueue)     \
  X(clReleaseCommandQueue)    \
  X(clCreateProgramWithSource) \
  X(clBuildProgram)           \
  X(clGetProgramBuildInfo)    \
  X(clReleaseProgram)         \
  X(clCreateKernel)           \
  X(clReleaseKernel)          \
  X(clGetKernelWorkGroupInfo) \
  X(clSetKernelArg)           \
  X(clCreateBuffer)           \
  X(clReleaseMemObject)       \
  X(clEnqueueNDRangeKernel)   \
  X(clEnqueueFillBuffer)      \
  X(clEnqueueReadBuffer)      \
  X(clEnqueueMapBuffer)       \
  X(clEnqueueUnmapMemObject)  \
  X(clFlush)                  \
  X(clFinish)                 \
  X(clWaitForEvents)          \
  X(clGetEventInfo)           \
  X(clGetEventProfilingInfo)  \
  X(clReleaseEvent)           \
  X(clCreateUserEvent)        \
  X(clSetUserEventStatus)
#define PH_CL_MEMBER(name) decltype(&::name) name = nullptr;
  PH_CL_FUNCTIONS(PH_CL_MEMBER)
#undef PH_CL_MEMBER
};

// The loaded entry points, or null when libOpenCL.so.1 or one of its functions is missing.
const OpenCl* opencl();

// "CL_OUT_OF_RESOURCES" and the like for an OpenCL error code; "OpenCL error <code>" for unknown codes.
const char* error_name(cl_int code);

}  // namespace ph::phm

# BLAKE3 reference C library, built from the sources Debian ships in librust-blake3-dev,
# with every x86-64 SIMD back end so the runtime dispatcher picks the fastest one.
find_package(blake3 QUIET CONFIG)
if(blake3_FOUND)
  add_library(vq_blake3 INTERFACE)
  target_link_libraries(vq_blake3 INTERFACE BLAKE3::blake3)
  return()
endif()

file(GLOB VQ_BLAKE3_CANDIDATES /usr/share/cargo/registry/blake3-*/c/blake3.h)
if(NOT VQ_BLAKE3_CANDIDATES)
  message(FATAL_ERROR "BLAKE3 C sources not found: install librust-blake3-dev")
endif()
list(SORT VQ_BLAKE3_CANDIDATES COMPARE NATURAL ORDER DESCENDING)
list(GET VQ_BLAKE3_CANDIDATES 0 VQ_BLAKE3_HEADER)
get_filename_component(VQ_BLAKE3_DIR ${VQ_BLAKE3_HEADER} DIRECTORY)

set(VQ_BLAKE3_SOURCES ${VQ_BLAKE3_DIR}/blake3.c ${VQ_BLAKE3_DIR}/blake3_dispatch.c
                      ${VQ_BLAKE3_DIR}/blake3_portable.c)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
  list(APPEND VQ_BLAKE3_SOURCES
       ${VQ_BLAKE3_DIR}/blake3_sse2_x86-64_unix.S ${VQ_BLAKE3_DIR}/blake3_sse41_x86-64_unix.S
       ${VQ_BLAKE3_DIR}/blake3_avx2_x86-64_unix.S ${VQ_BLAKE3_DIR}/blake3_avx512_x86-64_unix.S)
  set(VQ_BLAKE3_DEFS)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "aarch64|arm64")
  list(APPEND VQ_BLAKE3_SOURCES ${VQ_BLAKE3_DIR}/blake3_neon.c)
  set(VQ_BLAKE3_DEFS BLAKE3_USE_NEON=1)
else()
  set(VQ_BLAKE3_DEFS BLAKE3_NO_SSE2 BLAKE3_NO_SSE41 BLAKE3_NO_AVX2 BLAKE3_NO_AVX512)
endif()
add_library(vq_blake3 STATIC ${VQ_BLAKE3_SOURCES})
target_include_directories(vq_blake3 SYSTEM PUBLIC ${VQ_BLAKE3_DIR})
target_compile_definitions(vq_blake3 PRIVATE ${VQ_BLAKE3_DEFS})
set_target_properties(vq_blake3 PROPERTIES POSITION_INDEPENDENT_CODE ON)

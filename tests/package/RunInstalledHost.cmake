# Installs the build to a fresh prefix, then builds the example host against
# the installed package twice (find_package, and pkg-config) and runs both.
#   cmake -DBUILD_DIR= -DHOST_DIR= -DWORK= -DLIBDIR= -DGENERATOR= -DCXX= -DCXX_FLAGS= -DPKG_CONFIG= -P RunInstalledHost.cmake
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(failed)
    string(JOIN " " command ${ARGN})
    message(FATAL_ERROR "${command}\n${out}\n${err}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()

# What the host prints when the installed module served it.
function(expect_served host)
  run(${host} ${prefix}/${LIBDIR}/NexaFileUtil)
  foreach(line "initialize: 0" "name: Img-08-one" "encode parameters: 1888 bytes" "terminate: 0")
    string(FIND "${output}" "${line}\n" at)
    if(at LESS 0)
      message(FATAL_ERROR "${host} did not print \"${line}\":\n${output}")
    endif()
  endforeach()
endfunction()

file(REMOVE_RECURSE ${WORK})
set(prefix ${WORK}/prefix)
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

run(${CMAKE_COMMAND} -S ${HOST_DIR} -B ${WORK}/build -G ${GENERATOR} -DCMAKE_PREFIX_PATH=${prefix}
  -DCMAKE_CXX_COMPILER=${CXX} "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}")
run(${CMAKE_COMMAND} --build ${WORK}/build)
expect_served(${WORK}/build/example_host)

set(ENV{PKG_CONFIG_PATH} ${prefix}/${LIBDIR}/pkgconfig)
run(${PKG_CONFIG} --cflags --libs NexaFileUtil)
separate_arguments(flags UNIX_COMMAND "${CXX_FLAGS} ${output}")
run(${CXX} -std=c++20 ${HOST_DIR}/main.cpp ${flags} -o ${WORK}/pkgconfig_host)
expect_served(${WORK}/pkgconfig_host)

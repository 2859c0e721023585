# The engine's dependencies and its static library, shared by the main build and the builds that
# compile the engine again with other instrumentation (fuzz/, quorvane-core/tests/concurrency/).
get_filename_component(QUORVANE_CORE_DIR ${CMAKE_CURRENT_LIST_DIR}/../quorvane-core ABSOLUTE)

find_package(PkgConfig REQUIRED)
pkg_check_modules(RE2 REQUIRED IMPORTED_TARGET re2)
find_package(ICU REQUIRED COMPONENTS uc i18n)
find_package(fmt REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(Threads REQUIRED)

# quorvane_core_library(NAME): every engine source in the static library NAME, whose users get the
# engine's headers and dependencies.
function(quorvane_core_library name)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${QUORVANE_CORE_DIR}/src/*.cpp)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${QUORVANE_CORE_DIR}/src)
  target_link_libraries(${name} PUBLIC PkgConfig::RE2 ICU::uc ICU::i18n fmt::fmt
                        nlohmann_json::nlohmann_json Threads::Threads)
endfunction()

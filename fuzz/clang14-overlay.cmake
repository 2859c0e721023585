# Rewrites of engine headers that clang 14 cannot compile, written to ${QUORVANE_OVERLAY} (which
# is searched before the engine's own folder). Each rewrite applies only while the original
# still holds the exact text, so a header mended at its source stops being shadowed, and a
# change to it re-runs this step.
function(quorvane_overlay relative old new)
  set(source ${QUORVANE_SRC}/${relative})
  set(target ${QUORVANE_OVERLAY}/${relative})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  file(READ ${source} text)
  string(FIND "${text}" "${old}" found)
  if(found EQUAL -1)
    file(REMOVE ${target})
    return()
  endif()
  string(REPLACE "${old}" "${new}" text "${text}")
  file(WRITE ${target} "${text}")
  message(STATUS "clang 14 overlay: ${relative}")
endfunction()

# A lambda that uses a structured binding of the enclosing loop.
quorvane_overlay(workspace/json_value.hpp
  "  for (const auto& [key, value] : members) {\n"
  "  for (const Member& member : members) {\n    const std::string_view key = member.first;\n    const Json* value = member.second;\n")

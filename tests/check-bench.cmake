# Runs a benchmark of the tool and compares its total node count with the
# recorded signature: "quillfen-tool bench" for the search, or with
# -DCOMMAND=solve-bench the solver's. A change that is meant to alter the
# search or the solver updates the recorded figure in the same commit.
if(NOT DEFINED COMMAND)
  set(COMMAND bench)
endif()
execute_process(COMMAND ${TOOL} ${COMMAND} OUTPUT_VARIABLE output RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "quillfen-tool ${COMMAND} failed (${status}):\n${output}")
endif()
string(REGEX MATCH "${COMMAND}: ([0-9]+) nodes" line "${output}")
if(NOT line)
  message(FATAL_ERROR "no ${COMMAND} line in:\n${output}")
endif()
set(nodes ${CMAKE_MATCH_1})
file(STRINGS ${SIGNATURE} expected LIMIT_COUNT 1)
if(NOT nodes STREQUAL expected)
  message(FATAL_ERROR "${COMMAND} signature changed: ${nodes} nodes, recorded ${expected}\n${output}")
endif()
message(STATUS "${COMMAND} signature ${nodes} nodes")

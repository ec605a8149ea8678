# Fuzzes a fresh copy of a committed corpus, so that a run never writes into the source tree.
# -DFUZZER=program -DFLAGS=list -DCORPUS=dir -DWORK=dir -DARTIFACTS=dir -DSECONDS=n; a fuzzer's own FLAGS
# come last, so that they win over the defaults.
file(REMOVE_RECURSE "${WORK}")
file(COPY "${CORPUS}/" DESTINATION "${WORK}")
file(MAKE_DIRECTORY "${ARTIFACTS}")
get_filename_component(name "${FUZZER}" NAME)
execute_process(
  COMMAND "${FUZZER}" -max_total_time=${SECONDS} -timeout=10 -max_len=4096
    -artifact_prefix=${ARTIFACTS}/${name}- -print_final_stats=1 ${FLAGS} "${WORK}"
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${name} failed (${result}); the input that failed is in ${ARTIFACTS}")
endif()

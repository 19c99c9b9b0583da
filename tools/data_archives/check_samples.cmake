# Writes both sample archives; fails when the tool refuses a sample.
foreach(kind dbase aig)
  execute_process(COMMAND "${TOOL}" ${kind} "${SOURCE}/sample_${kind}.txt" "${OUT}/sample_${kind}.zip"
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "sample_${kind}.txt: the tool ended with ${result}")
  endif()
endforeach()

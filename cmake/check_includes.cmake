# Run as `cmake -DSOURCE_DIR=... -P check_includes.cmake`: fails, naming
# each one, where a room of the program includes a room above it or one
# beside it. The rooms stand on floors, and an include may only go down:
# what is lower knows nothing of what uses it, so each room can be read,
# tested and changed on its own.

set(floor_app 5)
set(floor_player 4)
set(floor_measure 3)
set(floor_reel 2)
set(floor_present 2)
set(floor_frame 1)
set(floor_platform 0)
set(rooms app player measure reel present frame platform)

set(upward "")
foreach(room IN LISTS rooms)
  file(GLOB sources "${SOURCE_DIR}/${room}/*.cpp" "${SOURCE_DIR}/${room}/*.h")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" includes REGEX "^#include \"[a-z_]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^#include \"([a-z_]+)/.*" "\\1" target "${line}")
      if(target STREQUAL room OR NOT DEFINED floor_${target})
        continue()
      endif()
      if(NOT floor_${target} LESS floor_${room})
        file(RELATIVE_PATH shown "${SOURCE_DIR}" "${source}")
        list(APPEND upward "${shown}: ${line}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(upward)
  list(JOIN upward "\n  " listed)
  message(FATAL_ERROR "includes that do not run down (app, player, measure, "
          "reel and present, frame, platform):\n  ${listed}")
endif()
message(STATUS "every include runs down")

# Sources kept out of the batched build: each is compiled on its own.
# Add a file here when, batched with its neighbours, it clashes with them
# (two files with the same name in an anonymous namespace) or g++ raises a
# false warning across files. Paths are relative to the project's root.
set(s3d_unity_alone
  src/backends/ads/HouseAdNetwork.cpp
  src/backends/net/RoomClient.cpp
  src/backends/push/LocalPushService.cpp
  src/board/MainGameObject.cpp
  src/frontend/Mesh.cpp
  src/frontend/Models.cpp
  src/frontend/Renderer.cpp
  src/frontend/UiDraw.cpp
  src/frontend/Window.cpp
  src/services/CloudDB.cpp
  server/src/RoomLoop.cpp
  fuzz/FuzzDriver.cpp
  tests/board/online_match_test.cpp
  tests/board/pause_test.cpp
  tests/board/token_motion_test.cpp
  tests/board/turn_cycle_test.cpp
  tests/engine/systems_test.cpp
  tests/frontend/window_test.cpp
)
set(s3d_unity_dirs "${PROJECT_SOURCE_DIR}/src")
foreach(dir IN ITEMS server tests fuzz bench)
  if(EXISTS "${PROJECT_SOURCE_DIR}/${dir}/CMakeLists.txt")
    get_property(known DIRECTORY "${PROJECT_SOURCE_DIR}" PROPERTY SUBDIRECTORIES)
    if("${PROJECT_SOURCE_DIR}/${dir}" IN_LIST known)
      list(APPEND s3d_unity_dirs "${PROJECT_SOURCE_DIR}/${dir}")
    endif()
  endif()
endforeach()
foreach(file IN LISTS s3d_unity_alone)
  if(EXISTS "${PROJECT_SOURCE_DIR}/${file}")
    set_property(SOURCE "${PROJECT_SOURCE_DIR}/${file}" DIRECTORY ${s3d_unity_dirs}
                 PROPERTY SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
endforeach()
